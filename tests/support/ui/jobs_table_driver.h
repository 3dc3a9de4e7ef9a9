#pragma once

#include "ui/view/jobs/jobs_table_delegate.h"
#include "ui/view/jobs/jobs_table_view.h"

#include <QModelIndex>
#include <QTest>

namespace vantyx::test {

// Clicks the button a jobs table paints in the cell (expander, cancel, delete), where a person would.
inline void clickButton(JobsTableView* table, const QModelIndex& index)
{
    const QRect r =
        JobsTableDelegate::buttonRect(table->visualRect(index), index.data(JobsTableRole::buttonSize).toInt());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace vantyx::test
