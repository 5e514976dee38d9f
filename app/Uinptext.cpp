/*
 * Builds the one-line text dialog: a prompt panel above a button bar, placed by hand in
 * resizeEvent. AskText fills in the prompt and the text and runs the dialog modally with
 * FormInpText set. It copies the edit back only when the dialog ends with ResultOk. Escape from
 * any control ends it with ResultCancel.
 */
#include "app/Uinptext.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "app/DialogIcons.h"

namespace zorsd {

TFormInpText* FormInpText = nullptr;

namespace {
constexpr int ClientWidth = 447;
constexpr int ClientHeight = 221;
constexpr int BarHeight = 91;
constexpr int ButtonWidth = 217;
constexpr int ButtonHeight = 63;
constexpr int ButtonTop = 14;
} // namespace

TFormInpText::TFormInpText(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("FormInpText");
    setWindowIcon(InputWindowIcon());
    setFont(DesignFont(16));
    resize(ClientWidth, ClientHeight);

    sPanel1 = new QFrame(this);
    sPanel1->setObjectName("sPanel1");
    sPanel1->setFrameShape(QFrame::StyledPanel);
    Label1 = new QLabel(sPanel1);
    Label1->setObjectName("Label1");
    Label1->move(12, 28);
    Edit1 = new QLineEdit(sPanel1);
    Edit1->setObjectName("Edit1");
    Edit1->setGeometry(12, 76, 417, 31);
    Edit1->setFont(DesignFont(19));
    // The edit keeps a white base and black text whatever palette the application skin sets.
    QPalette pal = Edit1->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    Edit1->setPalette(pal);

    sPanel2 = new QFrame(this);
    sPanel2->setObjectName("sPanel2");
    sPanel2->setFrameShape(QFrame::StyledPanel);
    sBitBtn = new QPushButton(DialogIcon(0), QString::fromUtf8("    ОК"), sPanel2);
    sBitBtn->setObjectName("sBitBtn");
    sBitBtn->setFont(DesignFont(21));
    sBitBtn->setIconSize(QSize(DialogIconSize, DialogIconSize));
    sBitBtn->setDefault(true);
    connect(sBitBtn, &QPushButton::clicked, this, [this] { done(ResultOk); });

    setTabOrder(Edit1, sBitBtn);
    Edit1->setFocus();
    // The window sees every key before its controls.
    Edit1->installEventFilter(this);
    sBitBtn->installEventFilter(this);
}

// The button keeps its place relative to the centre of the bar.
void TFormInpText::resizeEvent(QResizeEvent* Event) {
    QDialog::resizeEvent(Event);
    // The prompt panel takes what the bar leaves and is never negative. At the designed 447×221 it
    // is 130 high, the bar starts at 130, and the button's left edge is (447−217)/2+7 = 122.
    const int h = height() > BarHeight ? height() - BarHeight : 0;
    sPanel1->setGeometry(0, 0, width(), h);
    sPanel2->setGeometry(0, h, width(), BarHeight);
    sBitBtn->setGeometry((width() - ButtonWidth) / 2 + 7, ButtonTop, ButtonWidth, ButtonHeight);
}

bool TFormInpText::eventFilter(QObject* Watched, QEvent* Event) {
    // Escape is caught here before the edit or the button sees it, so the result is ResultCancel
    // rather than QDialog's own reject code.
    if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
        done(ResultCancel);
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// Handles Escape when the dialog itself, not a filtered control, has the focus.
void TFormInpText::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Escape) {
        done(ResultCancel);
        return;
    }
    QDialog::keyPressEvent(Event);
}

bool AskText(QWidget* Owner, const QString& Caption, const QString& Prompt, QString& Value) {
    QPointer<TFormInpText> form = new TFormInpText(Owner);
    form->setWindowTitle(Caption);
    form->Label1->setText(Prompt);
    form->Label1->adjustSize();
    form->Edit1->setText(Value);
    form->Edit1->selectAll(); // typing replaces the proposed text
    CentreOverOwner(form, Owner);
    FormInpText = form;
    const int result = form->exec();
    // The form may have been destroyed during exec. Closing by the title-bar button gives
    // QDialog's reject code, which matches neither constant and so counts as not confirmed.
    const bool ok = form && result == TFormInpText::ResultOk;
    if (ok) Value = form->Edit1->text();
    FormInpText = nullptr;
    delete form;
    return ok;
}

} // namespace zorsd
