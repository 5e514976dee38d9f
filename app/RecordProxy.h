// The record list as the user asked to see it: only the rows the filter keeps,
// in the order of the column last clicked. With no filter and no sort it is
// the model itself, row for row. The rules are the core's (MatchesFilter,
// CompareRecords), so the CLI's --text/--from/--sort agree with the window.
#pragma once

#include <QSortFilterProxyModel>

#include "store/RecordFilter.h"

namespace zorsd {

// The 52-byte header of a row, kept in its first column.
inline constexpr int RecordHeaderRole = Qt::UserRole + 1;
// The slot the header was found in.
inline constexpr int RecordSlotRole = Qt::UserRole + 2;

class TRecordProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TRecordProxy(QObject* Parent = nullptr);

    void SetFilter(const TRecordFilter& Filter);
    const TRecordFilter& Filter() const { return FFilter; }

    // The key a column of the report view sorts by: captions by record number,
    // times by device time, durations and sizes by sector count, texts in
    // Russian alphabetical order.
    static TSortKey KeyOfColumn(int Column);

protected:
    bool filterAcceptsRow(int SourceRow, const QModelIndex& SourceParent) const override;
    bool lessThan(const QModelIndex& Left, const QModelIndex& Right) const override;

private:
    TAudioRecordHeader HeaderAt(int SourceRow) const;
    TRecordFilter FFilter;
};

} // namespace zorsd
