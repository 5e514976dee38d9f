// TMessageForm: the modal message window in its information and error
// variants. It remembers its size in the settings ("MessageForm").
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace zorsd {

class TMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget* Owner);

    // The message text, wrapped; a zero-width space follows each path
    // separator so that a long file path can wrap as well.
    QLabel* Panel1 = nullptr;
    QPushButton* sBitBtn = nullptr; // closes the window

    void done(int Result) override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    bool FormKeyDown(int Key);
};

// Non-null only while a message window is shown.
extern TMessageForm* MessageForm;

void ShowMessageForm(QWidget* Owner, const QString& Text, const QString& Caption, bool IsError);
void ShowInfoMessage(QWidget* Owner, const QString& Text, const QString& Caption);
void ShowErrorMessage(QWidget* Owner, const QString& Text, const QString& Caption);

} // namespace zorsd
