#include "ui/view/mount_and_sync/history_tab_content.h"

#include "ui/util/icons.h"
#include "ui/view/mount_and_sync/job_history_model.h"
#include "ui/view/theme_notifier.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kRowHeight = 32;
constexpr int kDeleteIconSize = 18;
} // namespace

HistoryTabContent::HistoryTabContent(Job job, StateHolder<bool>* reloadSignal, QWidget* parent)
    : QWidget(parent), _job(std::move(job)), _model(new JobHistoryModel(_job.type.valueOr(Job::kTypeSync), this)),
      _sorted(new QSortFilterProxyModel(this)), _table(new QTableView(this))
{
    setObjectName(QStringLiteral("historyTabContent"));
    _sorted->setSourceModel(_model);
    _sorted->setSortRole(JobHistoryModel::kSortRole); // the cell texts in text order, the start by time
    _table->setObjectName(QStringLiteral("historyTable"));
    _table->setModel(_sorted);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setFocusPolicy(Qt::NoFocus);
    _table->setShowGrid(true);
    _table->setGridStyle(Qt::SolidLine);
    _table->setStyleSheet(QStringLiteral("QTableView { gridline-color: #9e9e9e; }"));
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->viewport()->setCursor(Qt::PointingHandCursor);
    QHeaderView* header = _table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int column) {
        if (column == JobHistoryModel::deleteRun)
            return; // not sortable
        const bool same = _sorted->sortColumn() == column;
        const Qt::SortOrder order =
            same && _sorted->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        _sorted->sort(column, order);
        header->setSortIndicator(column, order);
    });
    // Only a drag of a section edge is the user's sizing; Qt resizes sections itself too.
    header->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionResized, this, [this] {
        if (!_sizing && _headerPressed)
            _userSizedColumns = true;
    });
    connect(_table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        const QModelIndex source = _sorted->mapToSource(index);
        if (source.isValid())
            _model->setSelected(_model->rows().value(source.row()));
    });
    connect(_model, &QAbstractItemModel::modelReset, this, &HistoryTabContent::addDeleteButtons);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(_table);
    watchTheme(this, [this](const AppTheme& t) {
        _table->setFont(t.font(t.textTheme.bodyMedium));
        _table->setPalette(t.bodyPalette());
    });

    if (reloadSignal)
        connect(reloadSignal, &StateHolderBase::changed, this, &HistoryTabContent::reloadHistory);
    readHistory();
}

QCoro::Task<> HistoryTabContent::readHistory()
{
    QPointer<HistoryTabContent> self(this);
    const qint64 id = _job.id.valueOr(0);
    QList<History> rows = co_await History::getHistoryOfJob(id);
    if (!self)
        co_return;
    _model->setRows(std::move(rows));
    ++_readCount;
    Q_EMIT historyRead();
}

void HistoryTabContent::reloadHistory()
{
    update();
    readHistory();
}

QCoro::Task<> HistoryTabContent::deleteRun(qint64 historyId)
{
    QPointer<HistoryTabContent> self(this);
    co_await History::remove(historyId);
    if (self)
        reloadHistory();
}

void HistoryTabContent::addDeleteButtons()
{
    for (int r = 0; r < _sorted->rowCount(); ++r) {
        const QModelIndex source = _sorted->mapToSource(_sorted->index(r, JobHistoryModel::deleteRun));
        // Read in place: QList::value() copies through a default History, which GCC reports as maybe
        // uninitialised at -O2.
        const auto& rows = _model->rows();
        const qint64 historyId =
            source.row() >= 0 && source.row() < rows.size() ? rows.at(source.row()).id.valueOr(0) : 0;
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("deleteRunButton"));
        button->setProperty("historyId", historyId);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(kDeleteIconSize, kDeleteIconSize));
        button->setIcon(materialIcon(MaterialIcon::delete_, currentTheme().error));
        button->setToolTip(_model->headerData(JobHistoryModel::deleteRun, Qt::Horizontal).toString());
        connect(button, &QToolButton::clicked, this, [this, historyId] { deleteRun(historyId); });
        auto* cell = new QWidget;
        auto* centre = new QHBoxLayout(cell);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(button, 0, Qt::AlignCenter);
        _table->setIndexWidget(_sorted->index(r, JobHistoryModel::deleteRun), cell);
    }
}

bool HistoryTabContent::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress)
        _headerPressed = true;
    else if (event->type() == QEvent::MouseButtonRelease)
        _headerPressed = false;
    return QWidget::eventFilter(watched, event);
}

void HistoryTabContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!_userSizedColumns)
        shareWidth();
}

void HistoryTabContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!_userSizedColumns)
        shareWidth();
}

void HistoryTabContent::shareWidth()
{
    const int available = _table->viewport()->width() - JobHistoryModel::kDeleteColumnWidth;
    int shares = 0;
    for (int c = 0; c < JobHistoryModel::columnCount_; ++c)
        shares += JobHistoryModel::growFactor(c);
    _sizing = true;
    for (int c = 0; c < JobHistoryModel::columnCount_; ++c) {
        const int grow = JobHistoryModel::growFactor(c);
        _table->setColumnWidth(c,
                               grow == 0 ? JobHistoryModel::kDeleteColumnWidth : qMax(60, available * grow / shares));
    }
    _sizing = false;
}
