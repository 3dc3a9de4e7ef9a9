#include "ui/view/mount_and_sync/job_history_dlg.h"

#include "core/controller/remotes/fetch_remote_list.h"
#include "core/db/history.h"
#include "core/l10n/app_localizations.h"
#include "core/paths/rclone_path.h"
#include "ui/util/remote_icon_painter.h"
#include "ui/view/components/custom_container_in_dlg.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/custom_tab_item.h"
#include "ui/view/components/dialogs/delete_confirm_dialog.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/mount_and_sync/history_tab_content.h"
#include "ui/view/theme_notifier.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTabIconSize = 23;

QIcon destinationIcon(const Job& job)
{
    const RemoteItem remote = FetchRemoteList::instance().getRemoteItem(job.dstRemote.valueOr(QString()));
    if (const std::optional<QImage> image = getIconImage(remote, kTabIconSize))
        return QIcon(QPixmap::fromImage(*image));
    return {};
}

} // namespace

QString JobHistoryDlg::destinationText(const Job& job)
{
    return locationText(job.dstRemote.valueOr(QString()), job.dstPath.valueOr(QString()));
}

ModalDialog* JobHistoryDlg::show(QWidget* context, QList<Job> jobs, int index)
{
    if (jobs.isEmpty())
        return nullptr;
    const AppLocalizations& l = AppLocalizations::of();
    const QString title = l.historyOfJobName(jobs.first().title.valueOr(QString()));
    auto* history = new JobHistoryDlg(std::move(jobs), index);
    auto* deleteAll = new CustomFilledButton(l.deleteAll());
    deleteAll->setObjectName(QStringLiteral("deleteAllButton"));
    deleteAll->setOnPressed([history] { history->confirmDeleteAll(); });
    auto* close = new CustomFilledButton(l.close());
    close->setObjectName(QStringLiteral("closeButton"));
    close->setOnPressed([close] { ModalDialog::closeContaining(close); });
    auto* gap = new QWidget;
    gap->setFixedWidth(20 - 2 * 8); // 20 between the two with the action row's own spacing
    auto* body = new CustomContainerInDlg(history, kBodyWidth, kBodyHeight);
    auto* frame = new CustomDialog(CustomDialog::titleRow(title), body, {deleteAll, gap, close});
    frame->setObjectName(QStringLiteral("jobHistoryDialog"));
    return DialogLayer::openIn(context, frame);
}

JobHistoryDlg::JobHistoryDlg(QList<Job> jobs, int index, QWidget* parent)
    : QWidget(parent), _jobs(std::move(jobs)), _selected(qBound(0, index, int(qMax<qsizetype>(1, _jobs.size())) - 1)),
      _stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("jobHistoryDlg"));
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("historyTabStrip"));
    strip->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < _jobs.size(); ++i) {
        auto* tab = new CustomTabItem({}, [this, i] { selectTab(i); }, {});
        tab->setObjectName(QStringLiteral("historyTab"));
        _tabs.append(tab);
        row->addWidget(tab);
        auto* content = new HistoryTabContent(_jobs[i], &_reload);
        _contents.append(content);
        _stack->addWidget(content);
    }
    row->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("historyTabScroll"));
    scroll->setWidget(strip);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFixedHeight(kTabStripHeight);
    watchTheme(strip, [strip, scroll](const AppTheme& t) {
        QPalette p = strip->palette();
        p.setColor(QPalette::Window, t.surface);
        strip->setPalette(p);
        scroll->setPalette(p);
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(scroll);
    column->addWidget(_stack, 1);
    applyTabs();
}

void JobHistoryDlg::selectTab(int index)
{
    if (index < 0 || index >= _jobs.size())
        return;
    _selected = index;
    applyTabs();
}

void JobHistoryDlg::applyTabs()
{
    for (int i = 0; i < _tabs.size(); ++i) {
        CustomTabItem::Props p;
        p.title = destinationText(_jobs[i]);
        p.index = i;
        p.selectedIndex = _selected;
        p.selected = i == _selected;
        p.closable = false;
        p.width = kTabWidth;
        p.icon = destinationIcon(_jobs[i]);
        p.elide = Qt::ElideMiddle;
        _tabs[i]->setProps(p);
        _tabs[i]->setToolTip(p.title);
    }
    if (_selected < _stack->count())
        _stack->setCurrentIndex(_selected);
}

void JobHistoryDlg::confirmDeleteAll()
{
    if (_jobs.isEmpty())
        return;
    const Job job = _jobs[_selected];
    QPointer<JobHistoryDlg> self(this);
    ModalDialog* question = openDeleteConfirmation(this, AppLocalizations::of().deleteAllHistory(destinationText(job)),
                                                   QStringLiteral("deleteAllHistoryConfirmation"));
    if (!question)
        return;
    connect(question, &ModalDialog::finished, this, [self, job](const QVariant& answer) {
        if (!answer.isValid() || !answer.toBool())
            return;
        auto run = [](QPointer<JobHistoryDlg> dlg, qint64 jobId) -> QCoro::Task<> {
            // The reading that follows must see the deletion.
            co_await History::deleteAll(jobId);
            if (dlg)
                dlg->_reload.set(!dlg->_reload.value());
        };
        run(self, job.id.valueOr(0));
    });
}
