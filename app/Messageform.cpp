#include "app/Messageform.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "app/BoundsAdapter.h"
#include "app/DialogIcons.h"
#include "support/Func.h"

namespace zorsd {

TMessageForm* MessageForm = nullptr;

namespace {

constexpr int ClientWidth = 710;
constexpr int ClientHeight = 399;
constexpr int ButtonHeight = 75;

// Long texts wrap at blanks; a zero-width space after each path separator
// lets a long file path wrap too instead of being cut off.
QString Breakable(const QString& Text) {
    QString out;
    out.reserve(Text.size() + 16);
    for (QChar c : Text) {
        out += c;
        if (c == QLatin1Char('/') || c == QLatin1Char('\\')) out += QChar(0x200B);
    }
    return out;
}

} // namespace

TMessageForm::TMessageForm(QWidget* Owner)
    : QDialog(Owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("MessageForm");
    setFont(DesignFont(21));
    resize(ClientWidth, ClientHeight);

    Panel1 = new QLabel(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFont(DesignFont(19));
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setWordWrap(true);
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setMargin(8);

    sBitBtn = new QPushButton(this);
    sBitBtn->setObjectName("sBitBtn");
    sBitBtn->setIconSize(QSize(DialogIconSize, DialogIconSize));
    connect(sBitBtn, &QPushButton::clicked, this, &QDialog::reject);

    // The window sees every key before its controls.
    sBitBtn->installEventFilter(this);
    Panel1->installEventFilter(this);

    // The platform window is made first: bounds are outer sizes, and the
    // frame around the client area is followed until the window manager has
    // framed the window (TBoundsAdapter).
    winId();
    TBoundsAdapter bounds(this);
    RestoreFormPlacement(&bounds);
}

void TMessageForm::resizeEvent(QResizeEvent* Event) {
    QDialog::resizeEvent(Event);
    const int h = height() > ButtonHeight ? height() - ButtonHeight : 0;
    Panel1->setGeometry(0, 0, width(), h);
    sBitBtn->setGeometry(0, h, width(), ButtonHeight);
}

bool TMessageForm::FormKeyDown(int Key) {
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter && Key != Qt::Key_Escape) return false;
    reject();
    return true;
}

bool TMessageForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(Event)->key())) return true;
    return QDialog::eventFilter(Watched, Event);
}

void TMessageForm::keyPressEvent(QKeyEvent* Event) {
    if (!FormKeyDown(Event->key())) QDialog::keyPressEvent(Event);
}

// Every way of closing (button, Enter, Esc, close button) ends here.
void TMessageForm::done(int Result) {
    // Only a placement the person saw is kept (the window shown and framed,
    // on a screen): a stored one is applied as stored in every later run.
    if (isVisible() && PlacementWorthKeeping(this)) {
        TBoundsAdapter bounds(this);
        SaveFormPlacement(&bounds);
    }
    QDialog::done(Result);
}

void ShowMessageForm(QWidget* Owner, const QString& Text, const QString& Caption, bool IsError) {
    QPointer<TMessageForm> form = new TMessageForm(Owner);
    form->setWindowTitle(Caption);
    form->Panel1->setText(Breakable(Text));
    form->sBitBtn->setIcon(DialogIcon(IsError ? 1 : 0));
    // "  ОK": a Cyrillic О and a Latin K, as the window has always shown it.
    form->sBitBtn->setText(IsError ? QString::fromUtf8("  Закрыть") : QString::fromUtf8("  ОK"));
    CentreOverOwner(form, Owner);
    MessageForm = form;
    form->exec();
    MessageForm = nullptr;
    delete form;
}

void ShowInfoMessage(QWidget* Owner, const QString& Text, const QString& Caption) {
    ShowMessageForm(Owner, Text, Caption, false);
}

void ShowErrorMessage(QWidget* Owner, const QString& Text, const QString& Caption) {
    ShowMessageForm(Owner, Text, Caption, true);
}

} // namespace zorsd
