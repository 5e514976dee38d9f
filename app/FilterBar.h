// The filter bar above the record list (Ctrl+F): a text that matches the
// address or the console, a start time range and a duration range. Every
// change applies at once; a field that cannot be read yet (a date half typed)
// is marked and left out. Esc clears the bar.
#pragma once

#include <QWidget>

#include "store/RecordFilter.h"

class QLineEdit;

namespace zorsd {

class TFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit TFilterBar(QWidget* Parent = nullptr);

    TRecordFilter Filter() const;
    void Clear();
    void FocusText();

signals:
    void FilterChanged(const zorsd::TRecordFilter& Filter);
    void CloseAsked();

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void Changed();
    QLineEdit* FText;
    QLineEdit* FFrom;
    QLineEdit* FTo;
    QLineEdit* FMinDuration;
    QLineEdit* FMaxDuration;
    bool FClearing = false;
};

} // namespace zorsd
