// TFormInpText: the modal one-line text input. It keeps no placement.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zorsd {

class TFormInpText : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResultOk = 1;
    static constexpr int ResultCancel = 2;

    explicit TFormInpText(QWidget* Owner);

    QFrame* sPanel1 = nullptr;      // the prompt and the edit
    QLabel* Label1 = nullptr;       // the prompt
    QLineEdit* Edit1 = nullptr;     // the text
    QFrame* sPanel2 = nullptr;      // the button bar
    QPushButton* sBitBtn = nullptr; // "    ОК", the default button

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
};

// Non-null only while the text input is shown.
extern TFormInpText* FormInpText;

// Value is shown in the edit; it is replaced by the edited text only when the
// user confirms (the result is then true).
bool AskText(QWidget* Owner, const QString& Caption, const QString& Prompt, QString& Value);

} // namespace zorsd
