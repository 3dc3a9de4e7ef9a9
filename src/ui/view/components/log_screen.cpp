#include "ui/view/components/log_screen.h"

#include "core/l10n/app_localizations.h"
#include "ui/util/file_picker.h"
#include "ui/util/icons.h"
#include "ui/view/components/log_entry_delegate.h"
#include "ui/view/components/log_filter_model.h"
#include "ui/view/components/log_list_model.h"

#include <QAction>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr auto kBackground = "#212121";
constexpr auto kCard = "#313131";
constexpr int kStatusMs = 3000;
const LogLevel kLevels[] = {LogLevel::debug, LogLevel::info,     LogLevel::warning,
                            LogLevel::error, LogLevel::critical, LogLevel::verbose};
} // namespace

LogScreen::LogScreen(ProgramLog& log, QWidget* parent)
    : QWidget(parent), _log(log), _model(new LogListModel(log, this)), _filter(new LogFilterModel(this)),
      _delegate(new LogEntryDelegate(this)), _list(new QListView(this)), _search(new QLineEdit(this)),
      _actionsButton(new QToolButton(this)), _menu(new QMenu(this)), _status(new QLabel(this)),
      _statusTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("logScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#logScreen { background: %1; }"
                                 "#logScreen QLabel { color: white; }"
                                 "#logScreen QLineEdit { background: %2; color: white; border: 1px solid #555;"
                                 " border-radius: 6px; padding: 4px 8px; }"
                                 "#logScreen QToolButton { color: white; background: %2; border: 1px solid #555;"
                                 " border-radius: 6px; padding: 3px 8px; }"
                                 "#logScreen QToolButton:!checked { color: #9e9e9e; background: transparent; }"
                                 "#logScreen QListView { background: %1; border: none; }")
                      .arg(QLatin1String(kBackground), QLatin1String(kCard)));
    _filter->setSourceModel(_model);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    auto* bar = new QWidget(this);
    buildFilterRow(bar);
    column->addWidget(bar);

    _list->setModel(_filter);
    _list->setItemDelegate(_delegate);
    _list->setUniformItemSizes(false);
    _list->setResizeMode(QListView::Adjust);
    _list->setLayoutMode(QListView::Batched);
    _list->setBatchSize(200);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont mono = font();
    _list->setFont(mono);
    connect(_list, &QListView::doubleClicked, this, [this](const QModelIndex& i) { copyLine(i.row()); });
    column->addWidget(_list, 1);

    _status->setTextFormat(Qt::PlainText);
    _status->setAlignment(Qt::AlignCenter);
    _status->hide();
    column->addWidget(_status);
    _statusTimer->setSingleShot(true);
    connect(_statusTimer, &QTimer::timeout, this, [this] {
        _status->clear();
        _status->hide();
    });

    // Keep the newest line in view when it is added at the bottom and the view was already there.
    // One scroll per burst of entries, not one per entry.
    auto* follow = new QTimer(this);
    follow->setSingleShot(true);
    follow->setInterval(0);
    connect(follow, &QTimer::timeout, this, [this] {
        if (!_filter->isReversed())
            _list->scrollToBottom();
    });
    connect(_filter, &QAbstractItemModel::rowsInserted, follow, qOverload<>(&QTimer::start));
    buildActions();
    _list->scrollToBottom();
}

void LogScreen::buildFilterRow(QWidget* bar)
{
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (LogLevel level : kLevels) {
        auto* b = new QToolButton(bar);
        b->setText(logLevelName(level).toUpper());
        b->setCheckable(true);
        b->setChecked(true);
        b->setObjectName(QStringLiteral("level_") + logLevelName(level));
        connect(b, &QToolButton::toggled, this, [this, level](bool on) { _filter->setLevelShown(level, on); });
        _levelButtons.insert(level, b);
        row->addWidget(b);
    }
    _search->setPlaceholderText(AppLocalizations::of().search());
    _search->setClearButtonEnabled(true);
    _search->addAction(materialIcon(MaterialIcon::search, Qt::white), QLineEdit::LeadingPosition);
    connect(_search, &QLineEdit::textChanged, _filter, &LogFilterModel::setSearchText);
    row->addWidget(_search, 1);
    _actionsButton->setIcon(materialIcon(MaterialIcon::moreVert, Qt::white));
    _actionsButton->setIconSize(QSize(20, 20));
    _actionsButton->setPopupMode(QToolButton::InstantPopup);
    _actionsButton->setMenu(_menu);
    _actionsButton->setObjectName(QStringLiteral("logActions"));
    row->addWidget(_actionsButton);
}

void LogScreen::buildActions()
{
    _reverse = _menu->addAction(materialIcon(MaterialIcon::swapVert), QStringLiteral("Reverse logs"));
    connect(_reverse, &QAction::triggered, this, [this] {
        _filter->setReversed(!_filter->isReversed());
        _filter->isReversed() ? _list->scrollToTop() : _list->scrollToBottom();
    });
    _copyAll = _menu->addAction(materialIcon(MaterialIcon::contentCopy), QStringLiteral("Copy all logs"));
    connect(_copyAll, &QAction::triggered, this, [this] {
        QGuiApplication::clipboard()->setText(allLines().join(QLatin1Char('\n')));
        setStatus(QStringLiteral("All logs copied in buffer"));
    });
    _expand = _menu->addAction(materialIcon(MaterialIcon::unfoldLess), QStringLiteral("Collapse logs"));
    connect(_expand, &QAction::triggered, this, &LogScreen::toggleExpanded);
    _clean = _menu->addAction(materialIcon(MaterialIcon::deleteSweep), QStringLiteral("Clean history"));
    connect(_clean, &QAction::triggered, this, [this] { _log.clear(); });
    _share = _menu->addAction(materialIcon(MaterialIcon::share), QStringLiteral("Share logs file"));
    connect(_share, &QAction::triggered, this, &LogScreen::shareLogs);
}

void LogScreen::toggleExpanded()
{
    _delegate->setExpanded(!_delegate->isExpanded());
    _expand->setText(_delegate->isExpanded() ? QStringLiteral("Collapse logs") : QStringLiteral("Expand logs"));
    _expand->setIcon(materialIcon(_delegate->isExpanded() ? MaterialIcon::unfoldLess : MaterialIcon::unfoldMore));
    _list->doItemsLayout();
}

void LogScreen::copyLine(int shownRow)
{
    const QModelIndex i = _filter->index(shownRow, 0);
    if (!i.isValid())
        return;
    QGuiApplication::clipboard()->setText(i.data(LogListModel::LineRole).toString());
    setStatus(QStringLiteral("Log item is copied in clipboard"));
}

void LogScreen::shareLogs()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString suggested =
        QDir(folder).filePath(QStringLiteral("vantyx-log-%1.txt")
                                  .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const AppLocalizations& l = AppLocalizations::of();
    const QString path = FilePicker::pickSaveFile(this, l.saveLogsTitle(), suggested, l.textFilesFilter());
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    QByteArray text = allLines().join(QLatin1Char('\n')).toUtf8();
    text.append('\n');
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        appLogError(QStringLiteral("Failed to write the log file: ") + file.errorString());
        setStatus(l.logsSaveFailed(path));
        return;
    }
    setStatus(l.logsSavedTo(path));
}

void LogScreen::setStatus(const QString& text)
{
    _status->setText(text);
    _status->show();
    _statusTimer->start(kStatusMs);
}

QString LogScreen::statusText() const
{
    return _status->isHidden() ? QString() : _status->text();
}

QStringList LogScreen::shownLines() const
{
    QStringList lines;
    for (int r = 0; r < _filter->rowCount(); ++r)
        lines << _filter->index(r, 0).data(LogListModel::LineRole).toString();
    return lines;
}

QStringList LogScreen::allLines() const
{
    QStringList lines;
    for (int r = 0; r < _model->rowCount(); ++r)
        lines << LogListModel::lineOf(_model->entry(r));
    return lines;
}
