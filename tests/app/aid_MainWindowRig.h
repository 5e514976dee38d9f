// TMainWindowRig: a main window over a private data folder, an empty drive
// tree (so only the card images given are listed), scripted dialogs and a
// scripted player. Runs are repeatable: a second rig on the same folder sees
// the settings the first one wrote.
#pragma once

#include <QStringList>

#include <memory>
#include <string>

#include "app/Umain.h"
#include "tests/app/aid_ScriptedDialogs.h"
#include "tests/app/aid_ScriptedPlayer.h"

namespace zorsd::testaid {

class TMainWindowRig {
public:
    // Root: a folder of the test that holds "data/" (the user's data folder)
    // and "sys/", "dev/" (the drive tree).
    explicit TMainWindowRig(const std::string& Root, const QStringList& ImagePaths = {});
    ~TMainWindowRig();

    // Constructs the window (dot separators, as tests expect, unless
    // FixedFormatSettings is off) and runs FormCreate.
    TFormMainSd& Start();
    TFormMainSd& Form() { return *FForm; }
    // Start() over the machine's own drives (sysfs, /dev, mounts), following
    // them, with every drive listed (loop devices are fixed drives).
    TFormMainSd& StartWatchingAllDrives();
    // Closes the window as the user would, which writes the settings.
    void Close();
    // Spins the event loop until no scan runs.
    bool WaitForScanEnd();

    std::string SettingsPath() const; // .../data/ZorSD/ZorSD.ini
    std::string WorkFolderPath() const;

    // False: the window keeps the settings of the process locale it was built with.
    bool FixedFormatSettings = true;
    TScriptedDialogs Dialogs;
    TScriptedPlayer Player;
    TMainWindowServices Services;

private:
    std::string FRoot;
    std::unique_ptr<TFormMainSd> FForm;
};

// Dot separators and English month names: row texts stay the same on every machine.
TFormatSettings TestFormatSettings();

} // namespace zorsd::testaid
