// Sector inspection from the debug log's context menu: any sector, or the
// header sector of a recording slot, as a hex dump in the log.
#include "app/Umain.h"

#include "app/Dialogs.h"
#include "card/HexDump.h"
#include "card/SectorDump.h"
#include "support/Func.h"

namespace zorsd {

void TFormMainSd::AddDebugHexDump(const uint8_t* Data, uint32_t Length) {
    for (const std::string& Line : HexDumpLines(Data, Length)) AddDebugLine(Line);
}

void TFormMainSd::DumpSector(int32_t Sector) {
    for (const std::string& Line : DumpSectorLines(DrivePath, Geometry.BytesPerSector, Sector)) AddDebugLine(Line);
}

void TFormMainSd::pmReadSectorClick() {
    QString Value = QStringLiteral("0");
    if (!Dialogs().AskText(this, QStringLiteral("Чтение сектора"), QStringLiteral("Введите номер сектора..."), Value))
        return;
    DumpSector(static_cast<int32_t>(TextToInt(Value.toStdString())));
}

void TFormMainSd::pmAudioHdrClick() {
    QString Value = QStringLiteral("0");
    if (!Dialogs().AskText(this, QStringLiteral("Чтение заголовка"), QStringLiteral("Введите номер записи..."), Value))
        return;
    DumpSector(HeaderSectorOf(static_cast<int32_t>(TextToInt(Value.toStdString()))));
}

} // namespace zorsd
