// The chart's statistics table: the figures of the span between cursors A and
// B as rows to read and copy, kept up to date while it is open.
#include "charts/chart.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

void Chart::seriesChanged()
{
    if (statisticsPending_ || !statisticsDialog_ || !statisticsDialog_->isVisible())
        return;
    statisticsPending_ = true;
    QTimer::singleShot(0, this, [this] {
        statisticsPending_ = false;
        if (statisticsDialog_ && statisticsDialog_->isVisible())
            showStatistics();
    });
}

void Chart::showStatistics()
{
    if (!statisticsDialog_) {
        statisticsDialog_ = new QDialog(this);
        statisticsDialog_->setObjectName(QStringLiteral("StatisticsDialog"));
        auto* layout = new QVBoxLayout(statisticsDialog_);
        statisticsTable_ = new QTableWidget(0, 2, statisticsDialog_);
        statisticsTable_->setObjectName(QStringLiteral("StatisticsTable"));
        statisticsTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        statisticsTable_->verticalHeader()->hide();
        statisticsTable_->verticalHeader()->setDefaultSectionSize(statisticsTable_->fontMetrics().height() + 6);
        statisticsTable_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        statisticsTable_->horizontalHeader()->setStretchLastSection(true);
        layout->addWidget(statisticsTable_);
        auto* buttons = new QHBoxLayout;
        auto* copy = new QPushButton(statisticsDialog_);
        copy->setObjectName(QStringLiteral("CopyButton"));
        auto* close = new QPushButton(statisticsDialog_);
        close->setObjectName(QStringLiteral("CloseButton"));
        buttons->addStretch();
        buttons->addWidget(copy);
        buttons->addWidget(close);
        layout->addLayout(buttons);
        auto copyTable = [this]() {
            QList<QPair<QString, QString>> rows;
            rows.append({statisticsTable_->horizontalHeaderItem(0)->text(),
                         statisticsTable_->horizontalHeaderItem(1)->text()});
            for (int r = 0; r < statisticsTable_->rowCount(); ++r)
                rows.append({statisticsTable_->item(r, 0)->text(), statisticsTable_->item(r, 1)->text()});
            QApplication::clipboard()->setText(readout::tableText(rows));
        };
        connect(copy, &QPushButton::clicked, statisticsDialog_, copyTable);
        auto* copyKey = new QAction(statisticsDialog_);
        copyKey->setShortcut(QKeySequence::Copy);
        statisticsDialog_->addAction(copyKey);
        connect(copyKey, &QAction::triggered, statisticsDialog_, copyTable);
        connect(close, &QPushButton::clicked, statisticsDialog_, &QDialog::close);
    }
    statisticsDialog_->setWindowTitle(words_.statistics);
    statisticsDialog_->findChild<QPushButton*>(QStringLiteral("CopyButton"))->setText(words_.copy);
    statisticsDialog_->findChild<QPushButton*>(QStringLiteral("CloseButton"))->setText(words_.close);
    statisticsTable_->setHorizontalHeaderLabels({words_.quantity, words_.value});
    const std::optional<readout::Span> span = cursorSpan();
    const QList<QPair<QString, QString>> rows =
        span ? readout::spanTable(*span, words_) : QList<QPair<QString, QString>>{{words_.noCursors, QString()}};
    statisticsTable_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        statisticsTable_->setItem(r, 0, new QTableWidgetItem(rows[r].first));
        statisticsTable_->setItem(r, 1, new QTableWidgetItem(rows[r].second));
    }
    statisticsTable_->resizeColumnToContents(0);
    // Tall enough for every row, wide enough for the figures.
    const int rowsHeight = statisticsTable_->verticalHeader()->length() + statisticsTable_->horizontalHeader()->height();
    statisticsTable_->setMinimumHeight(rowsHeight + 2 * statisticsTable_->frameWidth());
    statisticsTable_->setMinimumWidth(statisticsTable_->columnWidth(0) + 200);
    statisticsDialog_->adjustSize();
    statisticsDialog_->show();
    statisticsDialog_->raise();
    statisticsDialog_->activateWindow();
}
