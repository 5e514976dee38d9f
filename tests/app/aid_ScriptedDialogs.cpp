/*
 * Stands in for the window's dialogs. Each override first appends a TDialogCall holding its kind,
 * its text or the proposed value, and its caption, then answers from the matching queue. Text,
 * file and folder questions share Take, so an empty queue and a nullopt entry both mean cancel and
 * leave the value unchanged. Yes/no questions answer false when their queue is empty.
 */
#include "tests/app/aid_ScriptedDialogs.h"

namespace zorsd::testaid {

std::vector<TDialogCall> TScriptedDialogs::CallsOf(const QString& Kind) const {
    std::vector<TDialogCall> Result;
    for (const TDialogCall& C : Calls)
        if (C.Kind == Kind) Result.push_back(C);
    return Result;
}

// The front entry is removed even when it is nullopt, so each call consumes exactly one queued
// answer.
bool TScriptedDialogs::Take(std::deque<std::optional<QString>>& Queue, QString& Value) {
    if (Queue.empty()) return false;
    std::optional<QString> Answer = Queue.front();
    Queue.pop_front();
    if (!Answer) return false;
    Value = *Answer;
    return true;
}

void TScriptedDialogs::ShowInfoMessage(QWidget*, const QString& Text, const QString& Caption) {
    Calls.push_back({"Info", Text, Caption, {}});
}

void TScriptedDialogs::ShowErrorMessage(QWidget*, const QString& Text, const QString& Caption) {
    Calls.push_back({"Error", Text, Caption, {}});
}

bool TScriptedDialogs::AskYesNo(QWidget*, const QString& Text, const QString& Caption) {
    Calls.push_back({"YesNo", Text, Caption, {}});
    // Runs after the call is recorded and before the answer is taken, so the hook can read Calls
    // or refill YesNoAnswers.
    if (WhileAsking) WhileAsking();
    if (YesNoAnswers.empty()) return false;
    bool Answer = YesNoAnswers.front();
    YesNoAnswers.pop_front();
    return Answer;
}

bool TScriptedDialogs::AskText(QWidget*, const QString& Caption, const QString& Prompt, QString& Value) {
    Calls.push_back({"Text", Prompt, Caption, {}});
    return Take(TextAnswers, Value);
}

bool TScriptedDialogs::SaveFile(QWidget*, const TFileDialogOptions& Options, QString& FileName) {
    // Records the name the window proposed, captured before Take may overwrite FileName.
    Calls.push_back({"Save", FileName, Options.Title, Options});
    return Take(SaveAnswers, FileName);
}

bool TScriptedDialogs::OpenFile(QWidget*, const TFileDialogOptions& Options, QString& FileName) {
    Calls.push_back({"Open", FileName, Options.Title, Options});
    return Take(OpenAnswers, FileName);
}

bool TScriptedDialogs::ChooseFolder(QWidget*, const QString& Caption, QString& Folder) {
    Calls.push_back({"Folder", Folder, Caption, {}});
    return Take(FolderAnswers, Folder);
}

void TScriptedDialogs::ShowAbout(QWidget*) { Calls.push_back({"About", {}, {}, {}}); }

} // namespace zorsd::testaid
