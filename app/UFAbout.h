// TFormAboutBox: the About box, a fixed-size modal dialog.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace zorsd {

class TFormAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TFormAboutBox(QWidget* Owner);

    QLabel* ProgramIcon = nullptr;
    QFrame* sBevel1 = nullptr;
    QLabel* sLabel1 = nullptr; // maker
    QLabel* sLabel2 = nullptr; // web line
    QLabel* sLabel3 = nullptr; // version
    QLabel* sLabel4 = nullptr;
    QLabel* sLabel5 = nullptr;
    QPushButton* sButton1 = nullptr; // "OK"
};

// Non-null only while the About box is shown.
extern TFormAboutBox* FormAboutBox;

// Shows the About box modally over Owner.
void ShowAboutBox(QWidget* Owner);

} // namespace zorsd
