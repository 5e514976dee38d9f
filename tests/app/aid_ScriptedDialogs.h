// TScriptedDialogs: the window's dialogs answered from queues that a test
// fills beforehand; every call is recorded with what the window passed in.
// An empty queue answers "cancel" (false, value untouched).
#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "app/Dialogs.h"

namespace zorsd::testaid {

struct TDialogCall {
    QString Kind;               // "Info", "Error", "YesNo", "Text", "Save", "Open", "Folder", "About"
    QString Text;               // message text, prompt, or the proposed name / starting folder
    QString Caption;            // caption or title
    TFileDialogOptions Options; // file dialogs only
};

class TScriptedDialogs : public TDialogs {
public:
    // Answers, taken front first. std::nullopt answers "cancel".
    std::deque<bool> YesNoAnswers;
    std::deque<std::optional<QString>> TextAnswers;
    std::deque<std::optional<QString>> SaveAnswers;
    std::deque<std::optional<QString>> OpenAnswers;
    std::deque<std::optional<QString>> FolderAnswers;

    std::vector<TDialogCall> Calls;
    // Runs inside every question, as if the dialog were on screen (a real one
    // takes the keyboard focus while it is shown).
    std::function<void()> WhileAsking;

    // Calls of one kind, in order.
    std::vector<TDialogCall> CallsOf(const QString& Kind) const;
    int CountOf(const QString& Kind) const { return static_cast<int>(CallsOf(Kind).size()); }
    void Clear() { Calls.clear(); }

    void ShowInfoMessage(QWidget* Owner, const QString& Text, const QString& Caption) override;
    void ShowErrorMessage(QWidget* Owner, const QString& Text, const QString& Caption) override;
    bool AskYesNo(QWidget* Owner, const QString& Text, const QString& Caption) override;
    bool AskText(QWidget* Owner, const QString& Caption, const QString& Prompt, QString& Value) override;
    bool SaveFile(QWidget* Owner, const TFileDialogOptions& Options, QString& FileName) override;
    bool OpenFile(QWidget* Owner, const TFileDialogOptions& Options, QString& FileName) override;
    bool ChooseFolder(QWidget* Owner, const QString& Caption, QString& Folder) override;
    void ShowAbout(QWidget* Owner) override;

private:
    static bool Take(std::deque<std::optional<QString>>& Queue, QString& Value);
};

} // namespace zorsd::testaid
