#include "app/ok_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "app/BoundsAdapter.h"
#include "app/DialogIcons.h"
#include "support/Func.h"

namespace zorsd {

TFOkDialog* FOkDialog = nullptr;

namespace {
constexpr int ClientWidth = 475;
constexpr int ClientHeight = 198;
constexpr int BarHeight = 58;
constexpr int OkWidth = 236;
} // namespace

TFOkDialog::TFOkDialog(QWidget* Owner)
    : QDialog(Owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("FOkDialog");
    setFont(DesignFont(16));
    resize(ClientWidth, ClientHeight);

    sPanel1 = new QLabel(this);
    sPanel1->setObjectName("sPanel1");
    sPanel1->setFont(DesignFont(21));
    sPanel1->setAlignment(Qt::AlignCenter);
    sPanel1->setWordWrap(true);
    sPanel1->setFrameShape(QFrame::StyledPanel);
    sPanel1->setMargin(6);

    sPanel2 = new QWidget(this);
    sPanel2->setObjectName("sPanel2");

    // "Да" comes first in the tab order, so it has the focus when the dialog
    // opens and Enter answers Yes.
    sBitBtnOk = new QPushButton(DialogIcon(0), QString::fromUtf8("Да"), sPanel2);
    sBitBtnOk->setObjectName("sBitBtnOk");
    sBitBtnCancel = new QPushButton(DialogIcon(1), QString::fromUtf8("Нет"), sPanel2);
    sBitBtnCancel->setObjectName("sBitBtnCancel");
    for (QPushButton* b : {sBitBtnOk, sBitBtnCancel}) {
        b->setFont(DesignFont(21));
        b->setIconSize(QSize(DialogIconSize, DialogIconSize));
        b->setAutoDefault(true);
    }
    setTabOrder(sBitBtnOk, sBitBtnCancel);
    connect(sBitBtnOk, &QPushButton::clicked, this, [this] { done(ResultYes); });
    connect(sBitBtnCancel, &QPushButton::clicked, this, [this] { done(ResultNo); });
    sBitBtnOk->setFocus();

    // The platform window is made first: bounds are outer sizes, and the
    // frame around the client area is followed until the window manager has
    // framed the window (TBoundsAdapter).
    winId();
    TBoundsAdapter bounds(this);
    RestoreFormPlacement(&bounds);
}

void TFOkDialog::resizeEvent(QResizeEvent* Event) {
    QDialog::resizeEvent(Event);
    const int h = height() > BarHeight ? height() - BarHeight : 0;
    sPanel1->setGeometry(0, 0, width(), h);
    sPanel2->setGeometry(0, h, width(), BarHeight);
    const int ok = width() > OkWidth ? OkWidth : width();
    sBitBtnOk->setGeometry(0, 0, ok, BarHeight);
    sBitBtnCancel->setGeometry(ok, 0, width() - ok, BarHeight);
}

// Esc presses "Нет" (the cancel button), not a plain close.
void TFOkDialog::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        sBitBtnCancel->click();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TFOkDialog::done(int Result) {
    // Only a placement the person saw is kept (the window shown and framed,
    // on a screen): a stored one is applied as stored in every later run.
    if (isVisible() && PlacementWorthKeeping(this)) {
        TBoundsAdapter bounds(this);
        SaveFormPlacement(&bounds);
    }
    QDialog::done(Result);
}

bool AskYesNo(QWidget* Owner, const QString& Text, const QString& Caption) {
    QPointer<TFOkDialog> dialog = new TFOkDialog(Owner);
    dialog->sPanel1->setText(Text);
    dialog->setWindowTitle(Caption);
    CentreOverOwner(dialog, Owner);
    FOkDialog = dialog;
    const int result = dialog->exec();
    FOkDialog = nullptr;
    delete dialog;
    return result == TFOkDialog::ResultYes;
}

} // namespace zorsd
