// The real TDialogs: the program's own forms for messages, questions, text
// input and About; Qt's file and folder dialogs for paths.
#include "app/Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/Messageform.h"
#include "app/UFAbout.h"
#include "app/Uinptext.h"
#include "app/ok_dialog.h"

namespace zorsd {

namespace {

class TRealDialogs : public TDialogs {
public:
    void ShowInfoMessage(QWidget* Owner, const QString& Text, const QString& Caption) override {
        zorsd::ShowInfoMessage(Owner, Text, Caption);
    }
    void ShowErrorMessage(QWidget* Owner, const QString& Text, const QString& Caption) override {
        zorsd::ShowErrorMessage(Owner, Text, Caption);
    }
    bool AskYesNo(QWidget* Owner, const QString& Text, const QString& Caption) override {
        return zorsd::AskYesNo(Owner, Text, Caption);
    }
    bool AskText(QWidget* Owner, const QString& Caption, const QString& Prompt, QString& Value) override {
        return zorsd::AskText(Owner, Caption, Prompt, Value);
    }

    // No overwrite question: the callers replace the chosen file as designed.
    bool SaveFile(QWidget* Owner, const TFileDialogOptions& Options, QString& FileName) override {
        QFileDialog dialog(Owner, Options.Title, FileName, Options.Filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        dialog.setDefaultSuffix(Options.DefaultSuffix);
        QString chosen;
        if (!Run(dialog, chosen)) return false;
        // The toolkit's dialog skips its default suffix when the typed name
        // matched an entry of its view; a bare name always gets it here.
        if (!Options.DefaultSuffix.isEmpty() && !QFileInfo(chosen).fileName().contains(QLatin1Char('.')))
            chosen += QLatin1Char('.') + Options.DefaultSuffix;
        FileName = chosen;
        return true;
    }

    bool OpenFile(QWidget* Owner, const TFileDialogOptions& Options, QString& FileName) override {
        QFileDialog dialog(Owner, Options.Title, FileName, Options.Filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(Options.DefaultSuffix);
        return Run(dialog, FileName);
    }

    // Without a remembered folder the dialog starts at the desktop.
    bool ChooseFolder(QWidget* Owner, const QString& Caption, QString& Folder) override {
        QString start = Folder;
        if (start.isEmpty() || !QDir(start).exists()) {
            start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
            if (!QDir(start).exists()) start = QDir::homePath();
        }
        QFileDialog dialog(Owner, Caption, start);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        if (dialog.exec() != QDialog::Accepted) return false;
        // A folder typed into the name field and confirmed with Enter comes
        // last, after the folder the dialog was showing: take the last one.
        const QStringList chosen = dialog.selectedFiles();
        for (auto it = chosen.crbegin(); it != chosen.crend(); ++it) {
            if (!it->isEmpty() && QFileInfo(*it).isDir()) {
                Folder = QDir::cleanPath(*it);
                return true;
            }
        }
        return false;
    }

    void ShowAbout(QWidget* Owner) override { ShowAboutBox(Owner); }

private:
    static bool Run(QFileDialog& Dialog, QString& FileName) {
        if (Dialog.exec() != QDialog::Accepted) return false;
        const QStringList files = Dialog.selectedFiles();
        if (files.isEmpty() || files.first().isEmpty()) return false;
        FileName = files.first();
        return true;
    }
};

} // namespace

TDialogs& RealDialogs() {
    static TRealDialogs dialogs;
    return dialogs;
}

} // namespace zorsd
