/*
 * Implements the recording list. A QStandardItemModel holds one row per recording: the caption
 * with the speaker icon, the raw header bytes and the slot in item roles, and five text columns. A
 * TRecordProxy filters and sorts that model, and a QListView and a QTableView stacked together
 * both show the proxy through one shared TRecordSelection. Every row number in the public methods
 * is therefore a proxy row, while FHiddenSelected holds source rows. Selected rows that a filter
 * hides are remembered there and selected again once shown, until a selection with the Clear flag
 * empties the set. Mouse releases, reported after the views settle the selection, become Clicked,
 * and key events on the views pass through THeldKeyRelease to become KeyReleased.
 */
#include "app/RecordList.h"

#include "app/RecordProxy.h"

#include "app/KeyRouting.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>
#include <utility>

namespace zorsd {

namespace {

// Gives the header caption, the starting width in the report view, and the alignment used for both
// the header and the cells of one column.
struct TColumn {
    const char* Title;
    int Width;
    Qt::Alignment Align;
};

// A column's index here also picks its sort key in TRecordProxy::KeyOfColumn, so reordering these
// entries changes what each header click sorts by.
const TColumn Columns[] = {
    {"Название", 150, Qt::AlignLeft | Qt::AlignVCenter},
    {"Адрес", 120, Qt::AlignLeft | Qt::AlignVCenter},
    {"ПУ", 80, Qt::AlignCenter},
    {"Время", 160, Qt::AlignCenter},
    {"Длительность", 150, Qt::AlignCenter},
    {"Размер", 150, Qt::AlignCenter},
};

// The speaker picture of every row, drawn once at the two sizes the views use.
QPixmap SpeakerPixmap(int Size) {
    QPixmap Pix(Size, Size);
    Pix.fill(Qt::transparent);
    QPainter P(&Pix);
    P.setRenderHint(QPainter::Antialiasing);
    // The picture is drawn in a 48-unit space and scaled to Size, so at 16 pixels every coordinate
    // shrinks to a third.
    P.scale(Size / 48.0, Size / 48.0);
    QPainterPath Body;
    Body.moveTo(6, 18);
    Body.lineTo(15, 18);
    Body.lineTo(27, 7);
    Body.lineTo(27, 41);
    Body.lineTo(15, 30);
    Body.lineTo(6, 30);
    Body.closeSubpath();
    P.setPen(QPen(QColor(40, 60, 90), 2));
    P.setBrush(QColor(70, 110, 170));
    P.drawPath(Body);
    P.setBrush(Qt::NoBrush);
    P.setPen(QPen(QColor(40, 90, 160), 3, Qt::SolidLine, Qt::RoundCap));
    // The angles are in sixteenths of a degree: each arc spans from -50 to +50 degrees, opening to
    // the right of the body.
    P.drawArc(QRectF(22, 14, 14, 20), -50 * 16, 100 * 16);
    P.drawArc(QRectF(20, 8, 22, 32), -50 * 16, 100 * 16);
    P.drawArc(QRectF(18, 2, 30, 44), -50 * 16, 100 * 16);
    return Pix;
}

// Both sizes sit in one icon, so the view picks the 48-pixel picture in icon mode and the 16-pixel
// one in the small-icon and list modes.
QIcon SpeakerIcon() {
    QIcon Icon;
    Icon.addPixmap(SpeakerPixmap(48));
    Icon.addPixmap(SpeakerPixmap(16));
    return Icon;
}

// A view that reports a mouse release once it has handled it: the icon
// views settle the selection only then (a press on empty space starts a
// rubber band, and the rows are deselected when the button goes up).
template <class TView>
class TReleaseReportingView : public TView {
public:
    TReleaseReportingView(QWidget* Parent, std::function<void()> OnRelease)
        : TView(Parent), FOnRelease(std::move(OnRelease)) {}

protected:
    // The base handler runs first, so the callback sees the selection after the view has finished
    // its rubber band or deselection.
    void mouseReleaseEvent(QMouseEvent* Event) override {
        TView::mouseReleaseEvent(Event);
        FOnRelease();
    }

private:
    std::function<void()> FOnRelease;
};

// The selection both views share. A selection begun afresh (a click without
// Ctrl, a move by key) also forgets the selected rows the filter hides.
class TRecordSelection : public QItemSelectionModel {
public:
    TRecordSelection(QAbstractItemModel* Model, QObject* Parent, std::function<void()> OnFresh)
        : QItemSelectionModel(Model, Parent), FOnFresh(std::move(OnFresh)) {}
    using QItemSelectionModel::select;
    // The callback runs before the base select, so remembered hidden rows are dropped before a
    // fresh selection applies. Selections without Clear, such as those from SetFilter, SelectRow
    // and SelectAll, keep them.
    void select(const QItemSelection& Selection, QItemSelectionModel::SelectionFlags Command) override {
        if (Command & QItemSelectionModel::Clear) FOnFresh();
        QItemSelectionModel::select(Selection, Command);
    }

private:
    std::function<void()> FOnFresh;
};

} // namespace

// The lambdas capture this and only run after construction. FSelection is created in the body,
// once the proxy has its source model.
TRecordList::TRecordList(QWidget* Parent)
    : QStackedWidget(Parent), FModel(new QStandardItemModel(0, std::size(Columns), this)),
      FProxy(new TRecordProxy(this)),
      FIconView(new TReleaseReportingView<QListView>(this, [this] { ReportRelease(); })),
      FReportView(new TReleaseReportingView<QTableView>(this, [this] { ReportRelease(); })), FSpeaker(SpeakerIcon()),
      FKeyReleases(new THeldKeyRelease(
          this, [this](int Key, Qt::KeyboardModifiers Modifiers) { emit KeyReleased(Key, Modifiers); })) {
    for (int C = 0; C < static_cast<int>(std::size(Columns)); ++C) {
        auto* Item = new QStandardItem(QString::fromUtf8(Columns[C].Title));
        Item->setTextAlignment(Columns[C].Align);
        FModel->setHorizontalHeaderItem(C, Item);
    }

    FProxy->setSourceModel(FModel);
    FReportView->setModel(FProxy);
    FIconView->setModel(FProxy);
    // The list view shows only column 0, which holds the caption and the speaker icon.
    FIconView->setModelColumn(0);
    FSelection = new TRecordSelection(FProxy, this, [this] { FHiddenSelected.clear(); });
    FReportView->setSelectionModel(FSelection);
    FIconView->setSelectionModel(FSelection);

    // Mouse events reach a view's viewport, while keys reach the view itself, so both get the
    // filter; eventFilter tells them apart.
    for (QAbstractItemView* View :
         {static_cast<QAbstractItemView*>(FIconView), static_cast<QAbstractItemView*>(FReportView)}) {
        View->setSelectionMode(QAbstractItemView::ExtendedSelection);
        View->setSelectionBehavior(QAbstractItemView::SelectRows);
        View->setEditTriggers(QAbstractItemView::NoEditTriggers);
        View->installEventFilter(this);
        View->viewport()->installEventFilter(this);
    }

    FReportView->setShowGrid(true);
    FReportView->setWordWrap(false);
    FReportView->verticalHeader()->hide();
    // Row height is the font height plus 6 pixels.
    FReportView->verticalHeader()->setDefaultSectionSize(FReportView->fontMetrics().height() + 6);
    FReportView->horizontalHeader()->setHighlightSections(false);
    FReportView->horizontalHeader()->setStretchLastSection(false);
    // A click on a column header sorts by that column; the list starts unsorted.
    FReportView->horizontalHeader()->setSectionsClickable(true);
    FReportView->horizontalHeader()->setSortIndicatorShown(false);
    connect(FReportView->horizontalHeader(), &QHeaderView::sectionClicked, this, &TRecordList::HeaderClicked);
    for (int C = 0; C < static_cast<int>(std::size(Columns)); ++C) FReportView->setColumnWidth(C, Columns[C].Width);

    FIconView->setUniformItemSizes(true);
    FIconView->setMovement(QListView::Static);
    // Adjust re-lays the items whenever the view is resized, so wrapping follows the width.
    FIconView->setResizeMode(QListView::Adjust);
    FIconView->setWrapping(true);

    addWidget(FReportView);
    addWidget(FIconView);
    // Makes the table the current page and records the style in FStyle.
    SetViewStyle(vsReport);
}

// Exactly 52 bytes are read from Header52, so the caller must pass at least that many. Missing
// SubItems leave empty cells and extra ones are ignored: three texts fill columns 1 to 3 and leave
// 4 and 5 blank.
void TRecordList::AddRow(const QString& Caption, const uint8_t* Header52, const QStringList& SubItems, int Slot) {
    QList<QStandardItem*> Row;
    auto* First = new QStandardItem(FSpeaker, Caption);
    First->setData(QByteArray(reinterpret_cast<const char*>(Header52), 52), RecordHeaderRole);
    First->setData(Slot, RecordSlotRole);
    Row << First;
    for (int C = 1; C < static_cast<int>(std::size(Columns)); ++C) {
        auto* Item = new QStandardItem(C - 1 < SubItems.size() ? SubItems[C - 1] : QString());
        Item->setTextAlignment(Columns[C].Align);
        Row << Item;
    }
    FModel->appendRow(Row);
}

// FHiddenSelected holds source row numbers that would name other rows once new rows are added, so
// it is emptied along with the model.
void TRecordList::Clear() {
    FHiddenSelected.clear();
    FModel->removeRows(0, FModel->rowCount());
}

int TRecordList::Count() const { return FProxy->rowCount(); }

int TRecordList::TotalCount() const { return FModel->rowCount(); }

// Walks the source model, not the proxy, so the filter and sort order do not apply. A stored byte
// array shorter than the header is zero-padded.
std::vector<TRecordRow> TRecordList::AllRows() const {
    std::vector<TRecordRow> Rows;
    for (int Row = 0; Row < FModel->rowCount(); ++Row) {
        const QStandardItem* Item = FModel->item(Row, 0);
        const QByteArray Bytes = Item->data(RecordHeaderRole).toByteArray();
        std::array<uint8_t, RecordHeaderSize> Header{};
        std::copy_n(Bytes.constData(), std::min<qsizetype>(Bytes.size(), RecordHeaderSize), Header.begin());
        Rows.push_back({Item->data(RecordSlotRole).toInt(), ParseRecordHeader(Header.data())});
    }
    return Rows;
}

// Selected rows are recorded by source row before the filter change can drop them from the
// selection. After it, each remembered row the proxy now shows is selected again and leaves the
// set. Rows still hidden stay in the set for a later filter: if rows 2 and 5 are selected and the
// new filter hides 5, the set ends as {5}.
void TRecordList::SetFilter(const TRecordFilter& Filter) {
    for (const QModelIndex& Row : FSelection->selectedRows(0)) FHiddenSelected.insert(FProxy->mapToSource(Row).row());
    FProxy->SetFilter(Filter);
    QItemSelection Shown;
    for (auto It = FHiddenSelected.begin(); It != FHiddenSelected.end();) {
        const QModelIndex At = FProxy->mapFromSource(FModel->index(*It, 0));
        if (!At.isValid()) {
            ++It;
            continue;
        }
        // The whole row is selected, because selectedRows and isRowSelected only count rows whose
        // every column is selected.
        Shown.select(At, At.siblingAtColumn(FProxy->columnCount() - 1));
        It = FHiddenSelected.erase(It);
    }
    // Select without Clear, so the callback does not empty the rows still hidden.
    if (!Shown.isEmpty()) FSelection->select(Shown, QItemSelectionModel::Select);
    emit RowsShownChanged();
}

bool TRecordList::Filtered() const { return !FProxy->Filter().IsEmpty(); }

// A negative column hides the indicator and makes the proxy sort by -1, which restores the order
// the rows were added in.
void TRecordList::SortByColumn(int Column, Qt::SortOrder Order) {
    QHeaderView* Header = FReportView->horizontalHeader();
    Header->setSortIndicatorShown(Column >= 0);
    if (Column >= 0) Header->setSortIndicator(Column, Order);
    FProxy->sort(Column, Order); // -1: the order rows were added in
    ScrollToSelection();
}

// The row the user works with stays in sight when the order changes: the
// current row when it is selected, else the first selected one.
void TRecordList::ScrollToSelection() {
    // The current index may sit on a row that is not selected, for example after a Ctrl-click
    // deselects it, so the code falls back to the first selected row.
    QModelIndex Target = FSelection->currentIndex();
    if (!Target.isValid() || !FSelection->isRowSelected(Target.row(), QModelIndex())) {
        const int Row = CurrentRow();
        Target = Row >= 0 ? FProxy->index(Row, 0) : QModelIndex();
    }
    if (!Target.isValid()) return;
    // Both views scroll, so the row is also in sight after a later switch of style.
    FReportView->scrollTo(Target.siblingAtColumn(0));
    FIconView->scrollTo(Target.siblingAtColumn(0));
}

int TRecordList::SortColumn() const { return FProxy->sortColumn(); }

// Clicking the column sorted ascending reverses it; any other click sorts ascending. For example,
// column 3 ascending goes to descending, a further click goes back to ascending, and clicking
// column 4 sorts it ascending.
void TRecordList::HeaderClicked(int Column) {
    const bool Again = FProxy->sortColumn() == Column && FProxy->sortOrder() == Qt::AscendingOrder;
    SortByColumn(Column, Again ? Qt::DescendingOrder : Qt::AscendingOrder);
}

int TRecordList::SelectedCount() const { return static_cast<int>(FSelection->selectedRows(0).size()); }

bool TRecordList::IsSelected(int Row) const {
    return Row >= 0 && Row < Count() && FSelection->isRowSelected(Row, QModelIndex());
}

// A linear scan over the shown rows: the first selected row in the current sort order wins.
int TRecordList::CurrentRow() const {
    for (int R = 0; R < Count(); ++R)
        if (FSelection->isRowSelected(R, QModelIndex())) return R;
    return -1;
}

// A row out of range yields an all-zero header.
std::array<uint8_t, 52> TRecordList::Header(int Row) const {
    std::array<uint8_t, 52> Result{};
    if (Row < 0 || Row >= Count()) return Result;
    QByteArray Bytes = FProxy->index(Row, 0).data(RecordHeaderRole).toByteArray();
    std::copy_n(Bytes.constData(), std::min<qsizetype>(Bytes.size(), 52), Result.begin());
    return Result;
}

TRecordRow TRecordList::RecordRow(int Row) const {
    const std::array<uint8_t, 52> Bytes = Header(Row);
    // A row out of range gives slot 0 together with the all-zero header.
    const int Slot = Row >= 0 && Row < Count() ? FProxy->index(Row, 0).data(RecordSlotRole).toInt() : 0;
    return {Slot, ParseRecordHeader(Bytes.data())};
}

// A row or column out of range gives an invalid index, which returns an empty string.
QString TRecordList::Text(int Row, int Column) const {
    return FProxy->index(Row, Column).data(Qt::DisplayRole).toString();
}

// The row is added to the selection without Clear, then made current without changing the
// selection.
void TRecordList::SelectRow(int Row) {
    if (Row < 0 || Row >= Count()) return;
    QModelIndex Index = FProxy->index(Row, 0);
    FSelection->select(Index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    FSelection->setCurrentIndex(Index, QItemSelectionModel::NoUpdate);
}

// One range spans every shown row and column; hidden rows are not touched.
void TRecordList::SelectAll() {
    if (Count() == 0) return;
    QItemSelection All(FProxy->index(0, 0), FProxy->index(Count() - 1, FProxy->columnCount() - 1));
    FSelection->select(All, QItemSelectionModel::Select);
}

void TRecordList::ClearSelection() {
    FHiddenSelected.clear();
    FSelection->clearSelection();
}

// A style outside 0..3 falls back to the report style. Focus is read before the page switch so it
// can move to the newly shown view.
void TRecordList::SetViewStyle(int Style) {
    if (Style < vsIcon || Style > vsReport) Style = vsReport;
    FStyle = Style;
    bool HadFocus = ActiveView()->hasFocus();
    // Wide enough for the longest caption a header can give (its number is
    // 16 bits), so that no caption is cut short.
    const int Caption = FIconView->fontMetrics().horizontalAdvance(QString::fromUtf8("Разговор 00000"));
    switch (Style) {
    case vsIcon:
        FIconView->setViewMode(QListView::IconMode);
        FIconView->setIconSize(QSize(48, 48));
        FIconView->setFlow(QListView::LeftToRight);
        // The cell is at least 110 pixels wide, or the caption width plus 16 when the caption is
        // wider.
        FIconView->setGridSize(QSize(std::max(110, Caption + 16), 80));
        break;
    case vsSmallIcon:
        FIconView->setViewMode(QListView::ListMode);
        FIconView->setIconSize(QSize(16, 16));
        FIconView->setFlow(QListView::LeftToRight);
        FIconView->setGridSize(QSize(std::max(150, Caption + 40), 24));
        break;
    case vsList:
        FIconView->setViewMode(QListView::ListMode);
        FIconView->setIconSize(QSize(16, 16));
        FIconView->setFlow(QListView::TopToBottom);
        FIconView->setGridSize(QSize(std::max(150, Caption + 40), 24));
        break;
    default: break;
    }
    // QListView::setViewMode resets movement and wrapping, so both are set again after the mode
    // change for each icon style.
    if (Style != vsReport) {
        FIconView->setMovement(QListView::Static);
        FIconView->setWrapping(true);
    }
    setCurrentWidget(Style == vsReport ? static_cast<QWidget*>(FReportView) : FIconView);
    if (HadFocus) ActiveView()->setFocus();
}

// Falls back to the table when no page is current yet.
QWidget* TRecordList::ActiveView() const { return currentWidget() ? currentWidget() : FReportView; }

// X delivers a double click as press, release, press, double click, release:
// the last release belongs to the double click and is no click of its own
// (it would stop the playback that the double click has just started).
void TRecordList::ReportRelease() {
    // Only the release right after a double click is swallowed; the flag is cleared so the next
    // release counts again.
    if (FInDoubleClick) {
        FInDoubleClick = false;
        return;
    }
    emit Clicked();
}

// Clicks anywhere in the rows area count (also on empty space, which clears
// the selection); they are reported by the views once the selection is settled.
bool TRecordList::eventFilter(QObject* Watched, QEvent* Event) {
    // Mouse events count only from the viewports and keys only from the views themselves, matching
    // where each kind is delivered.
    bool IsViewport = Watched == FIconView->viewport() || Watched == FReportView->viewport();
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
        if (IsViewport) {
            // A new press clears the flag, so a stale double-click state cannot swallow this
            // click's release.
            FInDoubleClick = false;
            FKeyReleases->Flush();
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (IsViewport) {
            FInDoubleClick = true;
            emit DoubleClicked();
        }
        break;
    case QEvent::KeyPress:
        if (!IsViewport) FKeyReleases->Pressed(static_cast<QKeyEvent*>(Event));
        break;
    case QEvent::KeyRelease:
        if (!IsViewport) FKeyReleases->Released(static_cast<QKeyEvent*>(Event));
        break;
    default: break;
    }
    // No event is consumed here, so the views still handle every press, click and key themselves.
    return QStackedWidget::eventFilter(Watched, Event);
}

} // namespace zorsd
