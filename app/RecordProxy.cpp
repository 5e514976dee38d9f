#include "app/RecordProxy.h"

#include <QByteArray>

#include <algorithm>
#include <array>

namespace zorsd {

TRecordProxy::TRecordProxy(QObject* Parent) : QSortFilterProxyModel(Parent) {
    setDynamicSortFilter(true); // rows the scan adds go to their place at once
}

void TRecordProxy::SetFilter(const TRecordFilter& Filter) {
    FFilter = Filter;
    invalidateFilter();
}

TSortKey TRecordProxy::KeyOfColumn(int Column) {
    static constexpr TSortKey Keys[] = {TSortKey::Number, TSortKey::Address,  TSortKey::Console,
                                        TSortKey::Start,  TSortKey::Duration, TSortKey::Size};
    return Column >= 0 && Column < static_cast<int>(std::size(Keys)) ? Keys[Column] : TSortKey::Slot;
}

TAudioRecordHeader TRecordProxy::HeaderAt(int SourceRow) const {
    std::array<uint8_t, RecordHeaderSize> Bytes{};
    const QByteArray Data = sourceModel()->index(SourceRow, 0).data(RecordHeaderRole).toByteArray();
    std::copy_n(Data.constData(), std::min<qsizetype>(Data.size(), RecordHeaderSize), Bytes.begin());
    return ParseRecordHeader(Bytes.data());
}

bool TRecordProxy::filterAcceptsRow(int SourceRow, const QModelIndex&) const {
    return FFilter.IsEmpty() || MatchesFilter(FFilter, HeaderAt(SourceRow));
}

bool TRecordProxy::lessThan(const QModelIndex& Left, const QModelIndex& Right) const {
    const int C = CompareRecords(HeaderAt(Left.row()), HeaderAt(Right.row()), KeyOfColumn(Left.column()));
    if (C != 0) return C < 0;
    // Equal keys stay in slot order both ways (the view reverses this answer
    // for a descending sort), as the CLI's --sort keeps them.
    return sortOrder() == Qt::AscendingOrder ? Left.row() < Right.row() : Left.row() > Right.row();
}

} // namespace zorsd
