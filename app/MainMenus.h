// TMainMenus: the main window's menu bar ("Файл", "Установки", "Скины",
// "О программе") and its two context menus (the recording list's view
// styles, the debug log's commands). Each item runs one of the window's
// handlers; the menus keep only their check marks and enabled states.
#pragma once

#include <QPoint>
#include <QString>

class QAction;
class QMenu;

namespace zorsd {

class TFormMainSd;

class TMainMenus {
public:
    // Builds the menus on Form's menu bar; the items belong to Form.
    explicit TMainMenus(TFormMainSd* Form);

    // Reading the list, saving and the file-system images need a usable card.
    void SetCardCommandsEnabled(bool Enabled);
    bool AllDrives() const;
    void SetAllDrives(bool On);
    bool Hints() const;
    void SetHints(bool On);
    void CheckSkin(const QString& Name);

    void PopupViewStyles(const QPoint& Global);
    void PopupDebug(const QPoint& Global);

    // Read access for the tests.
    QAction* mRenew() const { return FRenew; }
    QAction* mOpenImage() const { return FOpenImage; }
    QAction* mRead() const { return FRead; }
    QAction* mSave() const { return FSave; }
    QAction* mArchive() const { return FArchive; }
    QAction* mFilter() const { return FFilter; }
    QAction* mWriteFS() const { return FWriteFS; }
    QAction* mReadFS() const { return FReadFS; }
    QAction* D1() const { return FD1; }
    QAction* mAllDrives() const { return FAllDrives; }
    QAction* mHints() const { return FHints; }
    QAction* mAbout() const { return FAbout; }
    QMenu* PopupMenu1() const { return FPopupMenu1; }
    QMenu* PopupMenuDebug() const { return FPopupMenuDebug; }

private:
    TFormMainSd* FForm;
    QAction* FRenew = nullptr;
    QAction* FOpenImage = nullptr;
    QAction* FRead = nullptr;
    QAction* FSave = nullptr;
    QAction* FArchive = nullptr;
    QAction* FFilter = nullptr;
    QAction* FWriteFS = nullptr;
    QAction* FReadFS = nullptr;
    QAction* FD1 = nullptr;
    QAction* FAllDrives = nullptr;
    QAction* FHints = nullptr;
    QAction* FAbout = nullptr;
    QMenu* FSkinMenu = nullptr;
    QMenu* FPopupMenu1 = nullptr;
    QMenu* FPopupMenuDebug = nullptr;
};

} // namespace zorsd
