#include "ui/view/explorer/drag_and_drop_confirm_dialog.h"

#include "core/controller/program/settings_controller.h"
#include "core/l10n/app_localizations.h"
#include "core/text/file_size_formatter.h"
#include "core/text/mod_time_text.h"
#include "ui/util/mnemonic.h"
#include "ui/view/components/custom_container_in_dlg.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/connection/body_scroll_area.h"
#include "ui/view/explorer/file_icons.h"
#include "ui/view/theme_notifier.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kGap = 10;

enum Column { kIcon, kName, kDate, kSize, kColumnCount };

QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setTextAlignment(alignment);
    return item;
}

QTableWidget* itemTable(const QList<FileItem>& items)
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* table = new QTableWidget(int(items.size()), kColumnCount);
    table->setObjectName(QStringLiteral("dragAndDropItems"));
    table->setHorizontalHeaderLabels({QString(), l.name(), l.dateModified(), l.size()});
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideMiddle);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setIconSize(QSize(kDisplayIconSize, kDisplayIconSize));

    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionResizeMode(kName, QHeaderView::Stretch);
    header->resizeSection(kIcon, DragAndDropConfirmDialog::kIconColumnWidth);
    header->resizeSection(kDate, DragAndDropConfirmDialog::kDateColumnWidth);
    header->resizeSection(kSize, DragAndDropConfirmDialog::kSizeColumnWidth);
    if (QTableWidgetItem* sizeHeader = table->horizontalHeaderItem(kSize))
        sizeHeader->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);

    for (int row = 0; row < items.size(); ++row) {
        const FileItem& item = items[row];
        QTableWidgetItem* icon = cell(QString(), Qt::AlignCenter);
        icon->setIcon(getDisplayIcon(item));
        table->setItem(row, kIcon, icon);
        table->setItem(row, kName, cell(item.name()));
        table->setItem(row, kDate, cell(modTimeText(item.modTime())));
        const bool sized = !item.isDir() && item.size() >= 0;
        table->setItem(row, kSize,
                       cell(sized ? FileSizeFormatter::readableFileSize(item.size()) : QString(),
                            Qt::AlignRight | Qt::AlignVCenter));
    }
    // Ten rows tall; further rows scroll inside the table.
    const int rowHeight = table->verticalHeader()->defaultSectionSize();
    table->setFixedHeight(header->sizeHint().height() + DragAndDropConfirmDialog::kVisibleRows * rowHeight +
                          2 * table->frameWidth());
    return table;
}

QCheckBox* confirmBox()
{
    auto* box = new QCheckBox(asWritten(AppLocalizations::of().settingsConfirmDragAndDrop()));
    box->setObjectName(QStringLiteral("confirmDragAndDropBox"));
    box->setChecked(SettingsController::instance().value().confirmDragAndDrop);
    // The setting follows the box at once, whatever the dialog's answer.
    QObject::connect(box, &QCheckBox::toggled, box,
                     [](bool checked) { SettingsController::instance().updateConfirmDragAndDrop(checked); });
    return box;
}

QWidget* body(const QList<FileItem>& items)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(kGap);
    layout->addWidget(itemTable(items));
    layout->addSpacing(kGap);
    layout->addWidget(confirmBox());
    QScrollArea* scroll = bodyScrollArea(column, QStringLiteral("dragAndDropBody"));
    scroll->setFixedWidth(DragAndDropConfirmDialog::kBodyWidth);
    auto* box = new CustomContainerInDlg(scroll, DragAndDropConfirmDialog::kBodyWidth);
    box->setPalette(currentTheme().bodyPalette());
    return box;
}

CustomFilledButton* button(const QString& text, const QString& name, const QString& result)
{
    auto* b = new CustomFilledButton(text);
    b->setObjectName(name);
    b->setOnPressed([b, result] { ModalDialog::closeContaining(b, result); });
    return b;
}

} // namespace

const QString DragAndDropConfirmDialog::kOk = QStringLiteral("OK");
const QString DragAndDropConfirmDialog::kCancel = QStringLiteral("Cancel");

QString DragAndDropConfirmDialog::question(qsizetype itemCount, const FileItem& folder,
                                           DropDecision::Operation operation)
{
    const AppLocalizations& l = AppLocalizations::of();
    const QString label = DropDecision::targetLabel(folder);
    return operation == DropDecision::Operation::copy ? l.confirmDragAndDropCopyText(itemCount, label)
                                                      : l.confirmDragAndDropMoveText(itemCount, label);
}

ModalDialog* DragAndDropConfirmDialog::open(QWidget* context, const QList<FileItem>& items, const FileItem& folder,
                                            DropDecision::Operation operation)
{
    const AppLocalizations& l = AppLocalizations::of();
    QWidget* title = CustomDialog::titleRow(question(items.size(), folder, operation), false);
    if (auto* text = title->findChild<PlainLabel*>(QStringLiteral("dialogTitleText"))) {
        text->setWordWrap(true);
        text->setMaximumWidth(kBodyWidth + 2 * CustomDialog::kHorizontalMargin - 48);
    }
    auto* frame = new CustomDialog(
        title, body(items),
        {button(l.cancel(), QStringLiteral("cancelButton"), kCancel), button(l.ok(), QStringLiteral("okButton"), kOk)});
    frame->setObjectName(QStringLiteral("dragAndDropConfirmDialog"));
    return DialogLayer::openIn(context, frame);
}

QCoro::Task<bool> DragAndDropConfirmDialog::ask(QWidget* context, QList<FileItem> items, FileItem folder,
                                                DropDecision::Operation operation)
{
    ModalDialog* dialog = open(context, items, folder, operation);
    const QVariant answer = co_await awaitResult(dialog);
    co_return answer.toString() == kOk;
}
