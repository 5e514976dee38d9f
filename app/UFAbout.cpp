/*
 * Builds the About box from absolute positions and a fixed size. ShowAboutBox shows it modally,
 * publishes it in FormAboutBox only while exec runs, and deletes it afterwards.
 */
#include "app/UFAbout.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "app/DialogIcons.h"

namespace zorsd {

TFormAboutBox* FormAboutBox = nullptr;

namespace {
// Places a label at a fixed point and sizes it to its text, so the text alone decides its width
// and height.
QLabel* LabelAt(QWidget* Parent, const char* Name, const QString& Text, int X, int Y) {
    auto* label = new QLabel(Text, Parent);
    label->setObjectName(Name);
    label->move(X, Y);
    label->adjustSize();
    return label;
}
} // namespace

TFormAboutBox::TFormAboutBox(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName("FormAboutBox");
    setWindowTitle(QString::fromUtf8("О программе"));
    setFont(DesignFont(16));
    // The fixed size matches the absolute geometry below; no layout manager arranges the children.
    setFixedSize(357, 274);

    sBevel1 = new QFrame(this);
    sBevel1->setObjectName("sBevel1");
    sBevel1->setFrameShape(QFrame::StyledPanel);
    sBevel1->setFrameShadow(QFrame::Sunken);
    sBevel1->setGeometry(8, 8, 337, 193);

    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName("ProgramIcon");
    ProgramIcon->setGeometry(24, 24, 64, 62);
    ProgramIcon->setPixmap(AboutPicture());

    sLabel1 = LabelAt(this, "sLabel1", QString::fromUtf8("ZorSD developers"), 120, 32);
    sLabel2 = LabelAt(this, "sLabel2", QString::fromUtf8("Проект ZorSD"), 120, 58);
    // ZORSD_VERSION is joined to the literal at compile time, so it must expand to a string
    // literal.
    sLabel3 = LabelAt(this, "sLabel3", QString::fromUtf8("Версия программы:  " ZORSD_VERSION), 120, 84);
    sLabel4 = LabelAt(this, "sLabel4", QString::fromUtf8("Программа для работы с SDHC"), 40, 124);
    sLabel5 = LabelAt(this, "sLabel5", QString::fromUtf8(" картой ZOR через кардридер"), 40, 150);

    sButton1 = new QPushButton(QStringLiteral("OK"), this);
    sButton1->setObjectName("sButton1");
    sButton1->setGeometry(112, 216, 121, 41);
    sButton1->setDefault(true);
    connect(sButton1, &QPushButton::clicked, this, &QDialog::accept);
}

void ShowAboutBox(QWidget* Owner) {
    // The QPointer turns null if the dialog is destroyed while exec runs, for instance along with
    // its owner. The delete after it then does nothing.
    QPointer<TFormAboutBox> box = new TFormAboutBox(Owner);
    CentreOverOwner(box, Owner);
    FormAboutBox = box;
    box->exec();
    FormAboutBox = nullptr;
    delete box;
}

} // namespace zorsd
