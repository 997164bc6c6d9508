#pragma once
// A row of a report list. Next to each cell's shown string it keeps the GBK bytes the cell was
// set from, so the cell reads back byte for byte; a cell whose text is changed by any other way
// reads as the GBK form of what it shows.

#include <QTreeWidgetItem>
#include <QVarLengthArray>

#include "backends/qt/gbk_display.h"
#include "text/text.h"

namespace plakaru::platform::qt {

class ReportRow : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;

    ReportRow() : QTreeWidgetItem(kType) {}

    // Shows the text in the column and keeps its bytes: one change of the list's model.
    void SetCell(int column, const Shown& text);
    [[nodiscard]] Text Cell(int column) const;

    // Every other change of a cell's shown text comes through here and forgets the kept bytes.
    void setData(int column, int role, const QVariant& value) override;

private:
    // By column; null where the shown string reads back by itself. A catalogue row's columns
    // fit in the row itself, so keeping them allocates nothing beyond the bytes.
    QVarLengthArray<QByteArray, 3> raw_;
};

// The GBK text of a cell of any row of a list.
[[nodiscard]] Text CellText(const QTreeWidgetItem& row, int column);

}  // namespace plakaru::platform::qt
