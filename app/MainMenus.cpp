/*
 * Builds the main window's menu bar and two context menus from TFormMainSd's handlers, keeping the
 * actions so the window can later set their check marks and enabled states. AddItem adds a
 * captioned action whose trigger calls a handler through a connection with the form as context.
 * The skin items and the view-style items each sit in an exclusive action group. The view-style
 * check mark is not tracked; it is refreshed from the form each time that popup opens.
 */
#include "app/MainMenus.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include <functional>

#include "app/Skins.h"
#include "app/Umain.h"

namespace zorsd {

namespace {

QAction* AddItem(QMenu* Menu, const char* Caption, QObject* Context, std::function<void()> Handler) {
    QAction* Action = Menu->addAction(QString::fromUtf8(Caption));
    // With the form as context, the connection is dropped when the form is destroyed.
    QObject::connect(Action, &QAction::triggered, Context, [Handler] { Handler(); });
    return Action;
}

} // namespace

TMainMenus::TMainMenus(TFormMainSd* Form) : FForm(Form) {
    TFormMainSd* F = Form;
    QMenuBar* Bar = Form->menuBar();
    QMenu* File = Bar->addMenu(QStringLiteral("Файл"));
    FRenew = AddItem(File, "Обновить список дисков", F, [F] { F->mRenewClick(); });
    FOpenImage = AddItem(File, "Открыть образ карты...", F, [F] { F->mOpenImageClick(); });
    File->addSeparator();
    FRead = AddItem(File, "Прочитать список записей", F, [F] { F->ButtonFindSDClick(); });
    File->addSeparator();
    FSave = AddItem(File, "Сохранить выделенные записи...", F, [F] { F->BitBtnSaveClick(); });
    FArchive = AddItem(File, "Сохранить архив карты...", F, [F] { F->mArchiveClick(); });
    FFilter = AddItem(File, "Найти записи...", F, [F] { F->mFilterClick(); });
    FFilter->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    FFilter->setShortcutContext(Qt::WidgetShortcut); // the key itself goes through the window's key routing
    File->addSeparator();
    // Never shown in the menu (reached by Ctrl+W only), yet it keeps its
    // enabled state with the other card commands.
    FWriteFS = new QAction(QStringLiteral("Записать файловую систему ZOR..."), F);
    QObject::connect(FWriteFS, &QAction::triggered, F, [F] { F->WriteFileSystemImage(); });
    // It starts disabled, unlike the other card commands, until SetCardCommandsEnabled(true) turns
    // it on.
    FWriteFS->setEnabled(false);
    FReadFS = AddItem(File, "Прочитать файловую систему ZOR...", F, [F] { F->ReadFileSystemImage(); });
    File->addSeparator();
    FD1 = AddItem(File, "Выход", F, [F] { F->D1Click(); });

    QMenu* Options = Bar->addMenu(QStringLiteral("Установки"));
    FAllDrives = AddItem(Options, "Показывать все диски", F, [F] { F->mAllDrivesClick(); });
    FAllDrives->setCheckable(true);
    FHints = AddItem(Options, "Подсказки", F, [F] { F->mHintsClick(); });
    FHints->setCheckable(true);
    FHints->setChecked(true);

    FSkinMenu = Bar->addMenu(QStringLiteral("Скины"));
    auto* SkinGroup = new QActionGroup(FSkinMenu);
    for (const QString& Name : SkinNames()) {
        QAction* Action = FSkinMenu->addAction(Name);
        Action->setCheckable(true);
        // Only the skin matching the form's current SkinName starts checked; afterwards the
        // exclusive group keeps one item checked at a time.
        Action->setChecked(Name == F->SkinName());
        SkinGroup->addAction(Action);
        // Name is captured by value, so each item sets its own skin.
        QObject::connect(Action, &QAction::triggered, F, [F, Name] { F->SetSkinName(Name); });
    }

    FAbout = Bar->addAction(QStringLiteral("О программе"));
    QObject::connect(FAbout, &QAction::triggered, F, [F] { F->mAboutClick(); });

    // The recording list's view styles.
    FPopupMenu1 = new QMenu(F);
    auto* StyleGroup = new QActionGroup(FPopupMenu1);
    const char* const StyleCaptions[] = {"Иконки", "Маленькие иконки", "Список", "Отчёт"};
    // Style is the index 0..3 passed to SetViewStyle and later compared with ViewStyle(), so the
    // caption order must follow the form's style numbering.
    for (int Style = 0; Style < 4; ++Style) {
        QAction* Action = AddItem(FPopupMenu1, StyleCaptions[Style], F, [F, Style] { F->SetViewStyle(Style); });
        Action->setCheckable(true);
        StyleGroup->addAction(Action);
    }
    // The lambda captures this, so it relies on this TMainMenus living as long as the form that
    // owns the popup.
    QObject::connect(FPopupMenu1, &QMenu::aboutToShow, F, [this] {
        const QList<QAction*> Items = FPopupMenu1->actions();
        // Action index equals style number only while the popup holds just the four style actions,
        // in the order they were added.
        for (int Style = 0; Style < Items.size(); ++Style) Items[Style]->setChecked(Style == FForm->ViewStyle());
    });

    // The debug log's menu.
    FPopupMenuDebug = new QMenu(F);
    AddItem(FPopupMenuDebug, "Очистить", F, [F] { F->pmDbgClearClick(); });
    FPopupMenuDebug->addSeparator();
    AddItem(FPopupMenuDebug, "Прочитать сектор...", F, [F] { F->pmReadSectorClick(); });
    AddItem(FPopupMenuDebug, "Прочитать заголовок сектора аудиозаписи...", F, [F] { F->pmAudioHdrClick(); });
}

void TMainMenus::SetCardCommandsEnabled(bool Enabled) {
    // FWriteFS is switched here along with the items shown in the menu.
    for (QAction* Command : {FRead, FWriteFS, FReadFS, FSave, FArchive}) Command->setEnabled(Enabled);
}

bool TMainMenus::AllDrives() const { return FAllDrives->isChecked(); }

void TMainMenus::SetAllDrives(bool On) { FAllDrives->setChecked(On); }

bool TMainMenus::Hints() const { return FHints->isChecked(); }

void TMainMenus::SetHints(bool On) { FHints->setChecked(On); }

void TMainMenus::CheckSkin(const QString& Name) {
    // Matches by caption text, so a name that matches no SkinNames() entry leaves every item
    // unchecked.
    for (QAction* Action : FSkinMenu->actions()) Action->setChecked(Action->text() == Name);
}

// Global is a screen position, as QMenu::popup expects.
void TMainMenus::PopupViewStyles(const QPoint& Global) { FPopupMenu1->popup(Global); }

void TMainMenus::PopupDebug(const QPoint& Global) { FPopupMenuDebug->popup(Global); }

} // namespace zorsd
