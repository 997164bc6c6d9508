#include "backends/qt/report_row.h"

namespace plakaru::platform::qt {

void ReportRow::SetCell(int column, const Shown& text) {
    if (column < 0) return;
    if (!text.raw.isNull() && raw_.size() <= column) raw_.resize(column + 1);
    if (column < raw_.size()) raw_[column] = text.raw;
    // Kept before the change is announced, so that whoever hears of it reads the new bytes.
    QTreeWidgetItem::setData(column, Qt::DisplayRole, text.text);
}

Text ReportRow::Cell(int column) const {
    if (column < 0 || column >= raw_.size() || raw_[column].isNull()) return FromDisplay(text(column));
    const QByteArray& raw = raw_[column];
    return Text(std::string_view(raw.constData(), static_cast<std::size_t>(raw.size())));
}

void ReportRow::setData(int column, int role, const QVariant& value) {
    const bool shownText = role == Qt::DisplayRole || role == Qt::EditRole;
    if (shownText && column >= 0 && column < raw_.size() && data(column, Qt::DisplayRole) != value) {
        raw_[column] = QByteArray();
    }
    QTreeWidgetItem::setData(column, role, value);
}

Text CellText(const QTreeWidgetItem& row, int column) {
    if (row.type() == ReportRow::kType) return static_cast<const ReportRow&>(row).Cell(column);
    return FromDisplay(row.text(column));
}

}  // namespace plakaru::platform::qt
