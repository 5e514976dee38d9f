// TRecordList: the recording list of the main window. One model behind two
// views: a list view for the three icon styles and a table for the report
// style, sharing one selection so that switching styles keeps the selection.
// Each row keeps its own copy of the 52-byte recording header.
#pragma once

#include <QIcon>
#include <QStackedWidget>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "store/RecordFilter.h"

class QItemSelectionModel;
class QListView;
class QStandardItemModel;
class QTableView;

namespace zorsd {

class THeldKeyRelease;
class TRecordProxy;
struct TRecordFilter;

class TRecordList : public QStackedWidget {
    Q_OBJECT
public:
    enum TViewStyle { vsIcon = 0, vsSmallIcon = 1, vsList = 2, vsReport = 3 };

    explicit TRecordList(QWidget* Parent = nullptr);

    // Appends one row: caption, the header copy and the five column texts.
    void AddRow(const QString& Caption, const uint8_t* Header52, const QStringList& SubItems, int Slot = 0);
    // Every row added, in the order added, with its slot (for the archive).
    std::vector<TRecordRow> AllRows() const;
    void Clear();
    // Rows are counted, numbered and selected as shown: after the filter, in
    // the order of the column last clicked (with neither, as added).
    int Count() const;
    int TotalCount() const; // rows added, shown or not
    int SelectedCount() const;
    bool IsSelected(int Row) const;
    int CurrentRow() const; // first selected row in list order, -1 when none
    std::array<uint8_t, 52> Header(int Row) const;
    TRecordRow RecordRow(int Row) const;     // the shown row's header and the slot it was found in
    QString Text(int Row, int Column) const; // column 0 is the caption
    void SelectRow(int Row);                 // adds the row to the selection
    void SelectAll();
    void ClearSelection();

    // Only rows the filter keeps are shown; an empty filter shows all. A
    // selected row the filter hides is selected again when it is shown,
    // unless a new selection was begun meanwhile (a click without Ctrl).
    void SetFilter(const TRecordFilter& Filter);
    bool Filtered() const;
    // A click on a report column header sorts by it, a second click reverses
    // it; -1 goes back to the order rows were added in.
    void SortByColumn(int Column, Qt::SortOrder Order);
    int SortColumn() const;

    void SetViewStyle(int Style); // 0..3
    int ViewStyle() const { return FStyle; }

    // The widget that currently shows the rows (takes focus and keys).
    QWidget* ActiveView() const;
    QListView* IconView() const { return FIconView; }
    QTableView* ReportView() const { return FReportView; }

signals:
    void Clicked(); // a mouse click anywhere in the rows area (not the end of a double click)
    void DoubleClicked();
    // A real key release, not one of a held key's repeats; it comes once the
    // events that followed the release have shown it was no repeat (see
    // THeldKeyRelease in KeyRouting.h).
    void KeyReleased(int Key, Qt::KeyboardModifiers Modifiers);
    void RowsShownChanged(); // the filter changed what is shown

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ReportRelease(); // a mouse release the view has handled

    void HeaderClicked(int Column);
    void ScrollToSelection();

    QStandardItemModel* FModel;
    TRecordProxy* FProxy;
    QListView* FIconView;
    QTableView* FReportView;
    QItemSelectionModel* FSelection;
    std::set<int> FHiddenSelected; // model rows selected when the filter hid them
    QIcon FSpeaker;                // image 0 of every row
    int FStyle = vsReport;
    bool FInDoubleClick = false; // a double click came; its release is still to come
    THeldKeyRelease* FKeyReleases;
};

} // namespace zorsd
