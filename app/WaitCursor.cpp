#include "app/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace zorsd {

// The application's override-cursor stack keeps the cursor that was current
// before, so restoring pops back to exactly that one.
TWaitCursor::TWaitCursor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        FSet = true;
    }
}

TWaitCursor::~TWaitCursor() {
    if (FSet && QCoreApplication::instance()) QGuiApplication::restoreOverrideCursor();
}

} // namespace zorsd
