// Menu commands, view styles, the row click, resizing and the debug log.
#include "app/Umain.h"

#include <QLayout>

#include "app/DebugPanel.h"
#include "app/Dialogs.h"
#include "app/DrivePanel.h"
#include "app/MainMenus.h"
#include "app/PlayPanel.h"
#include "app/RecordList.h"

namespace zorsd {

void TFormMainSd::SetViewStyle(int Style) { FListView1->SetViewStyle(Style); }

int TFormMainSd::ViewStyle() const { return FListView1->ViewStyle(); }

void TFormMainSd::mHintsClick() { ApplyHints(FMenus->Hints()); }

void TFormMainSd::mAboutClick() { Dialogs().ShowAbout(this); }

void TFormMainSd::D1Click() { close(); }

void TFormMainSd::ListView1Click() {
    if (FPanelTop->ProgressShown()) // a scan is running
        return;
    OpenPlayerFile(QString());
    if (FListView1->CurrentRow() < 0) {
        FPanelPlay->hide();
        return;
    }
    FPanelPlay->show();
    FormResize();
    PrepareCurrentRecord();
}

void TFormMainSd::FormResize() {
    // A panel just shown gets its size when the layout next runs; run it now.
    if (centralWidget() && centralWidget()->layout()) centralWidget()->layout()->activate();
    FPanelPlay->Arrange();
    FPanelTop->Arrange();
}

void TFormMainSd::AddDebugLine(const QString& Text) { FPanelDebug->AddLine(Text); }

void TFormMainSd::AddDebugLine(const std::string& Utf8Text) { AddDebugLine(QString::fromStdString(Utf8Text)); }

void TFormMainSd::ToggleDebugPanel() { FPanelDebug->Toggle(); }

void TFormMainSd::pmDbgClearClick() { FPanelDebug->Clear(); }

} // namespace zorsd
