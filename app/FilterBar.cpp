#include "app/FilterBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QToolButton>

namespace zorsd {

namespace {

// A field of Width pixels when there is room, down to Least when there is not.
QLineEdit* Field(QWidget* Parent, const char* Placeholder, int Least, int Width) {
    auto* Edit = new QLineEdit(Parent);
    Edit->setPlaceholderText(QString::fromUtf8(Placeholder));
    Edit->setClearButtonEnabled(true);
    Edit->setMinimumWidth(Least);
    if (Width > 0) Edit->setMaximumWidth(Width);
    return Edit;
}

// A duration typed with a point or a comma; empty when nothing usable is there.
std::optional<double> SecondsOf(const QString& Text, bool& Bad) {
    QString T = Text.trimmed();
    if (T.isEmpty()) return std::nullopt;
    T.replace(',', '.');
    bool Ok = false;
    const double V = T.toDouble(&Ok);
    if (!Ok || V < 0) {
        Bad = true;
        return std::nullopt;
    }
    return V;
}

std::optional<uint64_t> TimeOf(const QString& Text, bool EndOfDay, bool& Bad) {
    const QString T = Text.trimmed();
    if (T.isEmpty()) return std::nullopt;
    auto Time = ParseDeviceTime(T.toStdString(), EndOfDay);
    Bad = !Time;
    return Time;
}

// Only the base colour is set, so the field keeps following the skin; a
// style sheet, once set and taken off, left the field in a smaller font.
void Mark(QLineEdit* Edit, bool Bad) {
    QPalette Marked;
    if (Bad) Marked.setColor(QPalette::Base, QColor(0xff, 0xd7, 0xd7));
    Edit->setPalette(Marked);
}

} // namespace

TFilterBar::TFilterBar(QWidget* Parent)
    : QWidget(Parent), FText(Field(this, "адрес или ПУ", 80, 0)), FFrom(Field(this, "2016-10-25 14:07", 110, 130)),
      FTo(Field(this, "2016-10-25", 110, 130)), FMinDuration(Field(this, "сек", 45, 60)),
      FMaxDuration(Field(this, "сек", 45, 60)) {
    setObjectName(QStringLiteral("FilterBar"));
    // The bar fits the window's width and never widens the window: its
    // fields narrow instead (the window's design width holds them all).
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(4, 2, 4, 2);
    auto Label = [this](const char* Text) { return new QLabel(QString::fromUtf8(Text), this); };
    Layout->addWidget(Label("Найти:"));
    Layout->addWidget(FText, 1);
    Layout->addWidget(Label("с"));
    Layout->addWidget(FFrom);
    Layout->addWidget(Label("по"));
    Layout->addWidget(FTo);
    Layout->addWidget(Label("длительность от"));
    Layout->addWidget(FMinDuration);
    Layout->addWidget(Label("до"));
    Layout->addWidget(FMaxDuration);
    auto* Close = new QToolButton(this);
    Close->setText(QString::fromUtf8("✕"));
    Close->setToolTip(QString::fromUtf8("Закрыть фильтр (Esc очищает его)"));
    Close->setAutoRaise(true);
    Layout->addWidget(Close);
    connect(Close, &QToolButton::clicked, this, &TFilterBar::CloseAsked);
    for (QLineEdit* Edit : {FText, FFrom, FTo, FMinDuration, FMaxDuration})
        connect(Edit, &QLineEdit::textChanged, this, [this] {
            if (!FClearing) Changed();
        });
}

TRecordFilter TFilterBar::Filter() const {
    TRecordFilter F;
    F.Text = FText->text().trimmed().toStdString();
    bool Bad = false;
    F.From = TimeOf(FFrom->text(), false, Bad);
    Mark(FFrom, Bad);
    Bad = false;
    F.To = TimeOf(FTo->text(), true, Bad);
    Mark(FTo, Bad);
    Bad = false;
    F.MinDuration = SecondsOf(FMinDuration->text(), Bad);
    Mark(FMinDuration, Bad);
    Bad = false;
    F.MaxDuration = SecondsOf(FMaxDuration->text(), Bad);
    Mark(FMaxDuration, Bad);
    return F;
}

void TFilterBar::Changed() { emit FilterChanged(Filter()); }

void TFilterBar::Clear() {
    // The fields' own signals must go out (they hide each clear button);
    // the filter changes once, at the end.
    FClearing = true;
    for (QLineEdit* Edit : {FText, FFrom, FTo, FMinDuration, FMaxDuration}) Edit->clear();
    FClearing = false;
    Changed();
}

void TFilterBar::FocusText() {
    FText->setFocus();
    FText->selectAll();
}

void TFilterBar::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Escape) {
        Clear();
        Event->accept();
        return;
    }
    QWidget::keyPressEvent(Event);
}

} // namespace zorsd
