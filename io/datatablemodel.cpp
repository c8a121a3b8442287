#include "io/datatablemodel.h"

namespace io {

DataTableModel::DataTableModel(const DataTable* table, QObject* parent)
    : QAbstractTableModel(parent), table_(table)
{
}

int DataTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : table_->rowCount();
}

int DataTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : table_->colCount();
}

QVariant DataTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    DataTable::CellBuffer buffer;
    const std::string_view text = table_->cellText(index.column(), index.row(), buffer);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

Qt::ItemFlags DataTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void DataTableModel::refresh()
{
    // Nothing records which cells changed, so a full reset makes the views drop their indexes and
    // ask for everything again.
    beginResetModel();
    endResetModel();
}

}  // namespace io
