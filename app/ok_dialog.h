// TFOkDialog: the modal yes/no confirmation. It remembers its size in the
// settings ("FOkDialog").
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QWidget;

namespace zorsd {

class TFOkDialog : public QDialog {
    Q_OBJECT
public:
    // Modal results: "Да" ends with Yes, "Нет" with No; the close button with 0.
    static constexpr int ResultYes = 1;
    static constexpr int ResultNo = 2;

    explicit TFOkDialog(QWidget* Owner);

    QLabel* sPanel1 = nullptr;            // the question
    QWidget* sPanel2 = nullptr;           // the button bar
    QPushButton* sBitBtnOk = nullptr;     // "Да"
    QPushButton* sBitBtnCancel = nullptr; // "Нет"

    void done(int Result) override;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
};

// Non-null only while the confirmation is shown.
extern TFOkDialog* FOkDialog;

// True only when the user answers "Да".
bool AskYesNo(QWidget* Owner, const QString& Text, const QString& Caption);

} // namespace zorsd
