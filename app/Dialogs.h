// Everything the window asks the user through a modal window goes through
// TDialogs: the real implementation shows the program's own forms and Qt's
// file dialogs; tests replace it with scripted answers.
#pragma once

#include <QString>

class QWidget;

namespace zorsd {

struct TFileDialogOptions {
    QString Title;         // empty: the toolkit's default title
    QString Filter;        // e.g. "Файловая система ZOR (*.zrs)"
    QString DefaultSuffix; // e.g. "zrs"
};

class TDialogs {
public:
    virtual ~TDialogs() = default;
    virtual void ShowInfoMessage(QWidget* Owner, const QString& Text, const QString& Caption) = 0;
    virtual void ShowErrorMessage(QWidget* Owner, const QString& Text, const QString& Caption) = 0;
    virtual bool AskYesNo(QWidget* Owner, const QString& Text, const QString& Caption) = 0;
    // Value is replaced only when the user confirms.
    virtual bool AskText(QWidget* Owner, const QString& Caption, const QString& Prompt, QString& Value) = 0;
    // FileName is the proposed name in, the chosen one out (only on true).
    virtual bool SaveFile(QWidget* Owner, const TFileDialogOptions& Options, QString& FileName) = 0;
    virtual bool OpenFile(QWidget* Owner, const TFileDialogOptions& Options, QString& FileName) = 0;
    // Folder is the starting folder in, the chosen one out (only on true).
    virtual bool ChooseFolder(QWidget* Owner, const QString& Caption, QString& Folder) = 0;
    virtual void ShowAbout(QWidget* Owner) = 0;
};

// The program's own forms (TMessageForm, TFOkDialog, TFormInpText, TFormAboutBox).
TDialogs& RealDialogs();

} // namespace zorsd
