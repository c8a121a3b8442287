// Read-only Qt model over a DataTable, for the table views of the windows.
// The table is plain C++ and sends no signals: whoever changes it calls refresh().
#pragma once

#include "io/datatable.h"

#include <QAbstractTableModel>

namespace io {

class DataTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataTableModel(const DataTable* table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Tells the views that the table's size or cells changed.
    void refresh();

private:
    const DataTable* table_;
};

}  // namespace io
