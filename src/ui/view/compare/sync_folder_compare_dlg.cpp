#include "ui/view/compare/sync_folder_compare_dlg.h"

#include "core/controller/jobs/job_group_registry.h"
#include "core/controller/jobs/location_resolver.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "core/model/sync_items_info.h"
#include "core/paths/rclone_path.h"
#include "core/text/file_size_formatter.h"
#include "ui/util/icons.h"
#include "ui/util/mnemonic.h"
#include "ui/util/remote_icon_painter.h"
#include "ui/view/compare/compare_filter_model.h"
#include "ui/view/compare/compare_icons.h"
#include "ui/view/compare/compare_row_model.h"
#include "ui/view/compare/sync_folder_compare_dlg_state.h"
#include "ui/view/components/custom_container_in_dlg.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/dialogs/confirm_dialog.h"
#include "ui/view/components/dialogs/delete_confirm_dialog.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/components/progress_circle.h"
#include "ui/view/explorer/browse_folder_select_dialog.h"
#include "ui/view/theme_notifier.h"

#include <QButtonGroup>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kIcon = compare_icons::kIconSize;

// Code points of the icon font used here beside those the program names.
constexpr char16_t kFirstPage = 0xe5dc;
constexpr char16_t kChevronLeft = 0xe5cb;
constexpr char16_t kChevronRight = 0xe5cc;
constexpr char16_t kLastPage = 0xe5dd;
constexpr char16_t kSubfolderDown = 0xe5db;
constexpr char16_t kSubfolderUp = 0xe5d8;
constexpr char16_t kFolderOpen = 0xe2c8;

// A label whose one line is cut with an ellipsis when the space is short.
class ElidedLabel : public PlainLabel {
public:
    using PlainLabel::PlainLabel;
    QSize minimumSizeHint() const override { return QSize(20, PlainLabel::minimumSizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        p.setFont(font());
        p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
    }
};

// Paints the row's background from the model and the 1 px divider under each row.
class CompareRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        painter->fillRect(r, Qt::white);
        if (const QVariant bg = index.data(Qt::BackgroundRole); bg.canConvert<QBrush>())
            painter->fillRect(r, bg.value<QBrush>());
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(0xE0, 0xE0, 0xE0));
        QStyleOptionViewItem o(option);
        o.rect.adjust(0, 0, 0, -1);
        QStyledItemDelegate::paint(painter, o, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->backgroundBrush = QBrush(); // painted above, once
    }
};

QToolButton* iconButton(const QString& objectName, const QString& tooltip)
{
    auto* b = new QToolButton;
    b->setObjectName(objectName);
    b->setToolTip(tooltip);
    b->setAutoRaise(true);
    b->setIconSize(QSize(kIcon, kIcon));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QIcon glyphIcon(char16_t codePoint, const QColor& color)
{
    return QIcon(compare_icons::glyph(codePoint, color));
}

PlainLabel* caption(const QString& text, bool bold = true)
{
    auto* label = new PlainLabel(text);
    QFont f = label->font();
    f.setBold(bold);
    label->setFont(f);
    return label;
}

QHBoxLayout* rowLayout(QWidget* owner)
{
    auto* box = new QHBoxLayout(owner);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(6);
    return box;
}

const FileComparisonType kFilterOrder[] = {FileComparisonType::copyToRight, FileComparisonType::delete_,
                                           FileComparisonType::copyToLeft, FileComparisonType::equal,
                                           FileComparisonType::notEqual};

QString sizeText(qint64 bytes)
{
    return FileSizeFormatter::readableFileSize(bytes);
}

// A side as the jobs table writes a location: a local folder as its path ("/srv"), a remote one with its
// colon ("gdrive:a", "gdrive:" at its root), so that "/" and "C:/" never gain a colon of their own.
QString sideText(const std::optional<QString>& remote, const QString& path)
{
    if (isLocalFs(remote))
        return JobGroupRegistry::remotePathText(*remote, path);
    return remote.value_or(QString()) + u':' + path;
}

} // namespace

ModalDialog* SyncFolderCompareDlg::show(QWidget* context, int panelIndex)
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* dialog = new SyncFolderCompareDlg(panelIndex);
    // 1280 x 720 where the window has room for it, less where it has not (the program's default window
    // is 1280 wide): every control stays on screen, the two name columns give up the width.
    auto* body = new CustomContainerInDlg(dialog, std::nullopt, std::nullopt, QMargins(0, 0, 0, 0));
    auto* frame = new CustomDialog(CustomDialog::titleRow(l.compare()), body);
    frame->setObjectName(u"syncFolderCompareDialog"_s);
    ModalDialogOptions options;
    options.dismissOnBarrier = true;
    return DialogLayer::openIn(context, frame, options);
}

SyncFolderCompareDlg::SyncFolderCompareDlg(int panelIndex, QWidget* parent)
    : QWidget(parent), _panelIndex(panelIndex), _state(new SyncFolderCompareDlgState(this))
{
    setObjectName(u"syncFolderCompareBody"_s);
    _state->initializeTabInfo(SyncItemsInfo::instance(), panelIndex);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    box->addWidget(buildFirstToolbar());
    box->addWidget(buildSecondToolbar());
    box->addWidget(buildPathBar());

    _list = new QTableView;
    _list->setObjectName(u"compareList"_s);
    _list->setModel(_state->filterModel());
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setFocusPolicy(Qt::NoFocus);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setWordWrap(false);
    _list->setTextElideMode(Qt::ElideRight);
    _list->setIconSize(QSize(kIcon, kIcon));
    _list->setShowGrid(false);
    _list->setItemDelegate(new CompareRowDelegate(_list));
    _list->verticalHeader()->hide();
    _list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _list->verticalHeader()->setDefaultSectionSize(CompareRowModel::kRowHeight);
    _list->verticalHeader()->setMinimumSectionSize(CompareRowModel::kRowHeight);
    QHeaderView* header = _list->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    const int half = (kWidth - 40 - 20) / 2;
    const int widths[] = {half - 240, 85, 155, 40, half - 240, 85, 155};
    for (int c = 0; c < CompareRowModel::columnCount_; ++c)
        _list->setColumnWidth(c, c == CompareRowModel::kind ? 40 : widths[c]);
    // The names share what the list has beside the fixed columns, so that both halves stay in view.
    header->setMinimumSectionSize(40);
    header->setSectionResizeMode(CompareRowModel::leftName, QHeaderView::Stretch);
    header->setSectionResizeMode(CompareRowModel::rightName, QHeaderView::Stretch);
    connect(_list, &QTableView::clicked, this, [this](const QModelIndex& index) { _state->tapRow(index.row()); });
    box->addWidget(_list, 1);
    QWidget* status = buildStatusInfoView();
    // On a line of its own above the figures: rclone's reason may be long.
    box->addWidget(_failureStatus);
    box->addWidget(status);

    connect(_state, &SyncFolderCompareDlgState::changed, this, &SyncFolderCompareDlg::refresh);
    connect(_state, &SyncFolderCompareDlgState::scrollToIndexRequested, this, &SyncFolderCompareDlg::scrollToIndex);
    refresh();
}

SyncFolderCompareDlg::~SyncFolderCompareDlg()
{
    if (_scroll)
        _scroll->stop();
    // Closing ends the run in progress: no further list is taken.
    disconnect(_state, nullptr, this, nullptr);
    _state->stopComparison();
}

QSize SyncFolderCompareDlg::sizeHint() const
{
    return QSize(kWidth, kHeight);
}

QSize SyncFolderCompareDlg::minimumSizeHint() const
{
    // What the toolbars need across; the list gives up the height.
    return QSize(QWidget::minimumSizeHint().width(), 320);
}

void SyncFolderCompareDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    _started = true;
    // The first run starts right after the dialog has first been drawn.
    QTimer::singleShot(0, this, [this] { compare(); });
}

QCoro::Task<> SyncFolderCompareDlg::compare()
{
    QPointer<SyncFolderCompareDlg> self(this);
    if (!_state->rightChosen()) {
        refresh(); // the right side asks for its folder
        co_return;
    }
    // Nested also under other names of the same folders (a local-type remote, an alias).
    bool nested = _state->sidesOverlap();
    if (!nested && _state->leftRemote() && _state->rightRemote()) {
        nested = co_await LocationResolver::overlap(*_state->leftRemote(), _state->leftPath(), *_state->rightRemote(),
                                                    _state->rightPath());
        if (!self)
            co_return;
    }
    if (nested) {
        const AppLocalizations& l = AppLocalizations::of();
        ConfirmDialogOptions options;
        options.title = l.compare();
        options.proceedButtonText = l.compare();
        options.showCancelButton = true;
        options.context = this;
        ModalDialog* question =
            openConfirmDialog(l.compareNestedFolders(sideText(_state->leftRemote(), _state->leftPath()),
                                                     sideText(_state->rightRemote(), _state->rightPath())),
                              options);
        if (question)
            question->setObjectName(u"compareNestedQuestion"_s);
        const QVariant answer = co_await awaitResult(question);
        if (!self || !answer.toBool())
            co_return;
    }
    _state->startComparison();
}

QWidget* SyncFolderCompareDlg::buildFirstToolbar()
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* bar = new QWidget;
    auto* box = rowLayout(bar);
    box->addWidget(caption(l.labelColon(l.syncDirection())));
    _leftToRightButton = iconButton(u"directionLeftToRight"_s, QString());
    _rightToLeftButton = iconButton(u"directionRightToLeft"_s, QString());
    connect(_leftToRightButton, &QToolButton::clicked, this, [this] { _state->setSyncDirection(true); });
    connect(_rightToLeftButton, &QToolButton::clicked, this, [this] { _state->setSyncDirection(false); });
    box->addWidget(_leftToRightButton);
    box->addWidget(_rightToLeftButton);
    box->addSpacing(24);
    box->addWidget(caption(l.labelColon(l.show())));
    const QString names[] = {u"filterCopyToRight"_s, u"filterDelete"_s, u"filterCopyToLeft"_s, u"filterEqual"_s,
                             u"filterNotEqual"_s};
    for (int i = 0; i < 5; ++i) {
        const FileComparisonType type = kFilterOrder[i];
        auto* b = iconButton(names[i], QString());
        connect(b, &QToolButton::clicked, this, [this, type] { _state->toggleFilter(type); });
        _filterButtons.append(b);
        box->addWidget(b);
    }
    box->addStretch(1);
    _progress = new ProgressCircle(18);
    box->addWidget(_progress);
    _stopButton =
        new QPushButton(glyphIcon(char16_t(MaterialIcon::stop), QColor(0xFE, 0x16, 0x07)), asWritten(l.stop()));
    _stopButton->setObjectName(u"stopButton"_s);
    _stopButton->setStyleSheet(u"QPushButton { color: #FE1607; }"_s);
    connect(_stopButton, &QPushButton::clicked, this, [this] { _state->stopComparison(); });
    box->addWidget(_stopButton);
    _reloadButton = new QPushButton(asWritten(l.reload()));
    _reloadButton->setObjectName(u"reloadButton"_s);
    connect(_reloadButton, &QPushButton::clicked, this, [this] { compare(); });
    box->addWidget(_reloadButton);
    return bar;
}

QWidget* SyncFolderCompareDlg::buildFindFolderSmallAndLarge()
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* part = new QWidget;
    auto* box = rowLayout(part);
    auto* label = new ElidedLabel(l.findTheFolder());
    label->setObjectName(u"findTheFolderLabel"_s);
    label->setToolTip(l.findTheFolder());
    box->addWidget(label, 1);
    auto* segments = new QButtonGroup(part);
    segments->setExclusive(true);
    const auto segment = [&](const QString& name, const QString& text, const QString& mode) {
        auto* b = new QToolButton;
        b->setObjectName(name);
        b->setText(text);
        b->setCheckable(true);
        QFont f = b->font();
        f.setPixelSize(10);
        b->setFont(f);
        b->setStyleSheet(u"QToolButton { border: 1px solid #9E9E9E; padding: 2px 8px; }"
                         u"QToolButton:checked { background: #D6E4FF; }"_s);
        segments->addButton(b);
        connect(b, &QToolButton::clicked, this, [this, mode] { _state->setFindMode(mode); });
        box->addWidget(b);
        return b;
    };
    box->setSpacing(0);
    _sizeSegment = segment(u"findModeSize"_s, l.size(), u"Size"_s);
    _countSegment = segment(u"findModeCount"_s, l.count(), u"Count"_s);
    box->addSpacing(4);
    box->addWidget(caption(l.findModeColon()));
    box->addSpacing(4);
    struct Finder {
        QString name;
        char16_t glyph;
        QString tooltip;
        void (SyncFolderCompareDlgState::*act)();
    };
    const Finder finders[] = {
        {u"findSmallest"_s, kFirstPage, l.findTheFolderSmallest(), &SyncFolderCompareDlgState::findSmallest},
        {u"findSmaller"_s, kChevronLeft, l.findTheFolderSmaller(), &SyncFolderCompareDlgState::findNextSmaller},
        {u"findLarger"_s, kChevronRight, l.findTheFolderLarger(), &SyncFolderCompareDlgState::findNextLarger},
        {u"findLargest"_s, kLastPage, l.findTheFolderLargest(), &SyncFolderCompareDlgState::findLargest},
    };
    for (const Finder& f : finders) {
        auto* b = iconButton(f.name, f.tooltip);
        b->setIcon(glyphIcon(f.glyph, QColor(0x45, 0x5A, 0x64)));
        const auto act = f.act;
        connect(b, &QToolButton::clicked, _state, act);
        box->addWidget(b);
    }
    return part;
}

QWidget* SyncFolderCompareDlg::buildSecondToolbar()
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* bar = new QWidget;
    auto* box = rowLayout(bar);
    box->addWidget(buildFindFolderSmallAndLarge(), 1);
    box->addSpacing(24);
    box->addWidget(caption(l.labelColon(l.navigate())));
    struct Move {
        QString name;
        char16_t glyph;
        bool folder;
        QString tooltip;
        void (SyncFolderCompareDlgState::*act)();
    };
    const Move moves[] = {
        {u"navigateDown"_s, char16_t(MaterialIcon::arrowDownward), false, l.down(), &SyncFolderCompareDlgState::down},
        {u"navigateUp"_s, char16_t(MaterialIcon::arrowUpward), false, l.up(), &SyncFolderCompareDlgState::up},
        {u"navigateLowerFolder"_s, kSubfolderDown, true, l.lowerFolder(), &SyncFolderCompareDlgState::lowerFolder},
        {u"navigateUpperFolder"_s, kSubfolderUp, true, l.upperFolder(), &SyncFolderCompareDlgState::upperFolder},
    };
    for (const Move& m : moves) {
        auto* b = iconButton(m.name, m.tooltip);
        QIcon icon = glyphIcon(m.glyph, QColor(0x45, 0x5A, 0x64));
        if (m.folder) {
            // A folder with the arrow beside it: the move goes from folder row to folder row.
            QPixmap pm(kIcon * 2, kIcon);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.drawPixmap(0, 0, compare_icons::glyph(char16_t(MaterialIcon::folder), QColor(0xFF, 0xB7, 0x4D)));
            p.drawPixmap(kIcon, 0, compare_icons::glyph(m.glyph, QColor(0x45, 0x5A, 0x64)));
            p.end();
            icon = QIcon(pm);
            b->setIconSize(QSize(kIcon * 2, kIcon));
        }
        b->setIcon(icon);
        const auto act = m.act;
        connect(b, &QToolButton::clicked, _state, act);
        box->addWidget(b);
    }
    box->addSpacing(24);
    box->addWidget(caption(l.labelColon(l.fileOperations())));
    _copyRightButton = iconButton(u"copyToRightButton"_s, l.copyFileOrFolderToTheRight());
    _copyLeftButton = iconButton(u"copyToLeftButton"_s, l.copyFileOrFolderToTheLeft());
    _deleteButton = iconButton(u"compareDeleteButton"_s, l.delete_());
    connect(_copyRightButton, &QToolButton::clicked, this, [this] { _state->copyToRight(); });
    connect(_copyLeftButton, &QToolButton::clicked, this, [this] { _state->copyToLeft(); });
    connect(_deleteButton, &QToolButton::clicked, this, [this] { deleteSelected(); });
    box->addWidget(_copyRightButton);
    box->addWidget(_copyLeftButton);
    box->addWidget(_deleteButton);
    return bar;
}

QWidget* SyncFolderCompareDlg::buildPathSide(bool leftSide)
{
    auto* side = new QWidget;
    auto* box = rowLayout(side);
    auto* icon = new QLabel;
    icon->setFixedSize(kIcon, kIcon);
    auto* text = new ElidedLabel;
    text->setObjectName(leftSide ? u"leftPathLabel"_s : u"rightPathLabel"_s);
    auto* pick = iconButton(leftSide ? u"leftFolderButton"_s : u"rightFolderButton"_s, QString());
    pick->setIcon(glyphIcon(kFolderOpen, QColor(0xFF, 0xB7, 0x4D)));
    connect(pick, &QToolButton::clicked, this, [this, leftSide] { pickFolder(leftSide); });
    box->addWidget(icon);
    box->addWidget(text, 1);
    box->addWidget(pick);
    (leftSide ? _leftIcon : _rightIcon) = icon;
    (leftSide ? _leftRemoteLabel : _rightRemoteLabel) = text;
    return side;
}

QWidget* SyncFolderCompareDlg::buildPathBar()
{
    auto* bar = new QWidget;
    auto* box = rowLayout(bar);
    box->addWidget(buildPathSide(true), 1);
    box->addSpacing(40);
    box->addWidget(buildPathSide(false), 1);
    return bar;
}

QWidget* SyncFolderCompareDlg::buildStatusInfoView()
{
    _statusLine = new QWidget;
    _statusLine->setObjectName(u"statusLine"_s);
    _statusLine->setAutoFillBackground(true);
    auto* box = rowLayout(_statusLine);
    box->setContentsMargins(8, 4, 8, 4);
    _leftStatus = new PlainLabel;
    _leftStatus->setObjectName(u"leftStatus"_s);
    _middleStatus = new PlainLabel;
    _middleStatus->setObjectName(u"middleStatus"_s);
    _unreadableStatus = new PlainLabel;
    _unreadableStatus->setObjectName(u"unreadableStatus"_s);
    _failureStatus = new PlainLabel;
    _failureStatus->setObjectName(u"failureStatus"_s);
    // Never wider than the dialog; the tooltip has it whole.
    _failureStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _failureStatus->setContentsMargins(8, 0, 8, 0);
    _failureStatus->setVisible(false);
    _rightStatus = new PlainLabel;
    _rightStatus->setObjectName(u"rightStatus"_s);
    box->addWidget(_leftStatus);
    box->addStretch(1);
    box->addWidget(_middleStatus);
    box->addWidget(_unreadableStatus);
    box->addStretch(1);
    box->addWidget(_rightStatus);
    watchTheme(_statusLine, [this](const AppTheme& t) {
        QPalette p = _statusLine->palette();
        p.setColor(QPalette::Window, t.surface);
        _statusLine->setPalette(p);
        const QColor text = t.isDark() ? QColor(Qt::white) : QColor(Qt::black);
        for (PlainLabel* label : {_leftStatus, _middleStatus, _rightStatus})
            label->setLook(text);
        _unreadableStatus->setLook(QColor(0xC6, 0x28, 0x28), 0, QFont::DemiBold);
        _failureStatus->setLook(QColor(0xC6, 0x28, 0x28), 0, QFont::DemiBold);
    });
    return _statusLine;
}

void SyncFolderCompareDlg::refreshStatus()
{
    const AppLocalizations& l = AppLocalizations::of();
    const CompareStatistics& s = _state->statistics();
    const auto side = [&](qint64 count, qint64 size) { return l.listPair(l.compareFileCount(count), sizeText(size)); };
    _leftStatus->setText(side(s._leftFileCount, s._leftFileSize));
    _rightStatus->setText(side(s._rightFileCount, s._rightFileSize));
    const bool ltr = _state->leftToRight();
    const qint64 copyCount = ltr ? s._leftChangeCount : s._rightChangeCount;
    const qint64 copySize = ltr ? s._leftChangeSize : s._rightChangeSize;
    const qint64 deleteCount = ltr ? s._rightChangeCount : s._leftChangeCount;
    const qint64 deleteSize = ltr ? s._rightChangeSize : s._leftChangeSize;
    // One text, not a pair of labels: after the comma most languages go on in lower case.
    _middleStatus->setText(l.compareChanges(l.countWithSize(QString::number(copyCount), sizeText(copySize)),
                                            l.countWithSize(QString::number(deleteCount), sizeText(deleteSize))));
    _unreadableStatus->setVisible(s._unreadableFolderCount > 0);
    if (s._unreadableFolderCount > 0)
        _unreadableStatus->setText(u"  \u2022  "_s + l.compareUnreadableFolders(int(s._unreadableFolderCount)));
    const QString& failure = _state->failure();
    _failureStatus->setVisible(!failure.isEmpty());
    _failureStatus->setText(failure);
    _failureStatus->setToolTip(failure);
}

void SyncFolderCompareDlg::refreshPaths()
{
    const auto show = [&](QLabel* icon, QLabel* text, const std::optional<QString>& remote, const QString& path,
                          bool unreadable) {
        QPixmap pm = materialPixmap(MaterialIcon::help, kIcon, Qt::gray);
        if (remote) {
            const RemoteItem item = FetchRemoteList::instance().getRemoteItem(*remote);
            if (const std::optional<QImage> image = getIconImage(item, kIcon))
                pm = QPixmap::fromImage(*image);
        }
        icon->setPixmap(pm);
        QString line = sideText(remote, path);
        if (text == _rightRemoteLabel && !_state->rightChosen())
            line = sideText(remote, QString()) + u"  \u2014  "_s + AppLocalizations::of().compareChooseFolder();
        if (unreadable)
            line += u"  \u2014  "_s + AppLocalizations::of().compareFolderUnreadable();
        text->setText(line);
        text->setToolTip(line);
        QPalette p = text->palette();
        p.setColor(QPalette::WindowText, unreadable ? QColor(0xC6, 0x28, 0x28) : palette().color(QPalette::WindowText));
        text->setPalette(p);
    };
    show(_leftIcon, _leftRemoteLabel, _state->leftRemote(), _state->leftPath(), _state->leftRootUnreadable());
    show(_rightIcon, _rightRemoteLabel, _state->rightRemote(), _state->rightPath(), _state->rightRootUnreadable());
}

void SyncFolderCompareDlg::refresh()
{
    const bool ltr = _state->leftToRight();
    const QColor on(0x19, 0x76, 0xD2);
    _leftToRightButton->setIcon(glyphIcon(char16_t(MaterialIcon::arrowForward), ltr ? on : compare_icons::kInactive));
    _rightToLeftButton->setIcon(glyphIcon(char16_t(MaterialIcon::arrowBack), ltr ? compare_icons::kInactive : on));
    for (int i = 0; i < _filterButtons.size(); ++i)
        _filterButtons[i]->setIcon(QIcon(compare_icons::typeIcon(kFilterOrder[i], _state->isShown(kFilterOrder[i]))));
    const bool running = _state->isComparing();
    _progress->setVisible(running);
    _stopButton->setVisible(running);
    _reloadButton->setVisible(!running);
    const QColor primary = currentTheme().primary;
    _reloadButton->setIcon(glyphIcon(char16_t(MaterialIcon::refresh),
                                     _state->needsReload() ? currentTheme().onPrimary : QColor(0x45, 0x5A, 0x64)));
    _reloadButton->setStyleSheet(
        _state->needsReload()
            ? u"QPushButton { background: %1; color: %2; border-radius: 4px; padding: 4px 12px; }"_s.arg(
                  primary.name(), currentTheme().onPrimary.name())
            : QString());
    _sizeSegment->setChecked(_state->findMode() == u"Size"_s);
    _countSegment->setChecked(_state->findMode() == u"Count"_s);
    const bool selected = _state->selectedIndex().has_value();
    _copyRightButton->setEnabled(selected);
    _copyLeftButton->setEnabled(selected);
    _deleteButton->setEnabled(selected);
    _copyRightButton->setIcon(
        glyphIcon(char16_t(MaterialIcon::arrowForward),
                  selected ? compare_icons::typeColor(FileComparisonType::copyToRight) : compare_icons::kInactive));
    _copyLeftButton->setIcon(
        glyphIcon(char16_t(MaterialIcon::arrowBack),
                  selected ? compare_icons::typeColor(FileComparisonType::copyToLeft) : compare_icons::kInactive));
    _deleteButton->setIcon(
        glyphIcon(char16_t(MaterialIcon::delete_),
                  selected ? compare_icons::typeColor(FileComparisonType::delete_) : compare_icons::kInactive));
    refreshPaths();
    refreshStatus();
}

void SyncFolderCompareDlg::scrollToIndex(int visibleIndex)
{
    QScrollBar* bar = _list->verticalScrollBar();
    const int target = std::clamp(visibleIndex * CompareRowModel::kRowHeight - _list->viewport()->height() / 2 +
                                      CompareRowModel::kRowHeight / 2,
                                  bar->minimum(), bar->maximum());
    if (_scroll)
        _scroll->stop();
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(300);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    _scroll = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QCoro::Task<> SyncFolderCompareDlg::pickFolder(bool leftSide)
{
    QPointer<SyncFolderCompareDlg> self(this);
    const std::optional<QString> remote = leftSide ? _state->leftRemote() : _state->rightRemote();
    if (!remote)
        co_return;
    const QString start = withoutLeadingSlashes(leftSide ? _state->leftPath() : _state->rightPath());
    const QString remoteName = *remote;
    const std::optional<QString> picked = co_await BrowseFolderSelectDialog::pick(this, remoteName, start);
    if (!self || !picked)
        co_return;
    appLogDebug(u"Selected folder: "_s + *picked);
    const bool firstChoice = !_state->rightChosen();
    if (leftSide)
        _state->setLeftPath(*picked);
    else
        _state->setRightPath(*picked);
    // Nothing has been compared yet: the first folder chosen for the right side starts the run, the way
    // the dialog starts one for two sides it was given.
    if (firstChoice && _state->rightChosen())
        compare();
}

QCoro::Task<> SyncFolderCompareDlg::deleteSelected()
{
    QPointer<SyncFolderCompareDlg> self(this);
    const std::optional<SyncFolderCompareDlgState::DeletePlan> plan = _state->deletePlan();
    if (!plan)
        co_return;
    const AppLocalizations& l = AppLocalizations::of();
    QString message = plan->left && plan->right ? l.compareDeleteBothSides(plan->name)
                      : plan->left              ? l.compareDeleteLeftSide(plan->name)
                                                : l.compareDeleteRightSide(plan->name);
    if (plan->isDir)
        message += u"\n\n"_s + l.compareDeleteFolderContents(plan->rowsBelow);
    ModalDialog* question = openDeleteConfirmation(this, message, u"compareDeleteConfirmation"_s);
    const QVariant answer = co_await awaitResult(question);
    if (!self || !answer.toBool())
        co_return;
    if (!_state->deleteSelected(*plan))
        appLogWarning(u"Not deleted: the row asked about is no longer in the list"_s);
}
