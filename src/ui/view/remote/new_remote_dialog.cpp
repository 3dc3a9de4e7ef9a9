#include "ui/view/remote/new_remote_dialog.h"

#include "core/controller/remotes/fetch_remote_list.h"
#include "core/controller/remotes/new_remote_controller.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "ui/view/components/custom_container_in_dlg.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/alert_dlg.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/components/draggable_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/remote/new_remote_loading_overlay.h"
#include "ui/view/remote/new_remote_name_page.h"
#include "ui/view/remote/new_remote_options_page.h"
#include "ui/view/remote/new_remote_provider_page.h"
#include "ui/view/remote/new_remote_save_page.h"
#include "ui/view/remote/new_remote_step_title.h"
#include "ui/view/theme_notifier.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace {

constexpr int kBodyPadding = 16;
// Room the frame takes around the body box: title, note, margins and the button row.
constexpr int kFrameWidth = NewRemoteDialog::kBodyWidth + 2 * CustomDialog::kHorizontalMargin;
constexpr int kFrameHeight = NewRemoteDialog::kBodyHeight + 190;

using Page = NewRemoteDialogState::Page;

} // namespace

void NewRemoteDialog::show(QWidget* context, std::function<void()> onSaved, const QString& title,
                           std::optional<QString> editRemoteName)
{
    open(context, std::move(onSaved), title, std::move(editRemoteName));
}

ModalDialog* NewRemoteDialog::open(QWidget* context, std::function<void()> onSaved, const QString& title,
                                   std::optional<QString> editRemoteName)
{
    if (editRemoteName)
        appLogDebug(QStringLiteral("NewRemoteDialog show : editRemoteName = ") + *editRemoteName);
    const bool edit = editRemoteName.has_value();
    auto* wizard = new NewRemoteDialog(std::move(onSaved), title, std::move(editRemoteName));
    ModalDialog* dialog = DraggableDialog::show(context, wizard, kFrameWidth, kFrameHeight);
    if (dialog && edit)
        QTimer::singleShot(0, wizard, [wizard] { wizard->prefill(); }); // once the first frame is up
    else if (dialog)
        QTimer::singleShot(0, wizard, [wizard] { wizard->readTakenNames(); });
    return dialog;
}

NewRemoteDialog::NewRemoteDialog(std::function<void()> onSaved, const QString& title,
                                 std::optional<QString> editRemoteName, QWidget* parent)
    : QWidget(parent), _onSaved(std::move(onSaved)),
      _state(NewRemoteController::instance().providers(), std::move(editRemoteName))
{
    setObjectName(QStringLiteral("newRemoteDialog"));
    const AppLocalizations& l = AppLocalizations::of();
    if (!_state.isEditMode()) {
        // What the program knows at once; rclone's own list follows (readTakenNames).
        QStringList names;
        for (const RemoteItem& remote : FetchRemoteList::instance().remoteItems())
            names.append(remote.remoteName);
        _state.setTakenNames(names);
    }

    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(12);
    auto* stepRow = new QHBoxLayout;
    stepRow->setSpacing(8);
    const QStringList stepLabels{l.provider(), l.options(), l.name(), l.save()};
    for (int page = Page::providerPage; page <= Page::savePage; ++page) {
        auto* step = new NewRemoteStepTitle(
            page, stepLabels.at(page - 1), [this, page] { goToPage(page); }, body);
        _steps.append(step);
        stepRow->addWidget(step);
        if (page != Page::savePage)
            stepRow->addStretch(1);
    }
    bodyColumn->addLayout(stepRow);

    _pages = new QStackedWidget(body);
    _pages->setObjectName(QStringLiteral("newRemotePages"));
    _providerPage = new NewRemoteProviderPage(_state);
    _optionsPage = new NewRemoteOptionsPage(_state);
    _namePage = new NewRemoteNamePage(_state);
    _savePage = new NewRemoteSavePage(_state);
    // Every page stays built, so that the step titles and the Save page always follow the latest input.
    for (QWidget* page : {static_cast<QWidget*>(_providerPage), static_cast<QWidget*>(_optionsPage),
                          static_cast<QWidget*>(_namePage), static_cast<QWidget*>(_savePage)})
        _pages->addWidget(page);
    bodyColumn->addWidget(_pages, 1);

    connect(_providerPage, &NewRemoteProviderPage::providerChanged, this, [this] {
        _optionsPage->rebuild();
        refresh();
    });
    connect(_optionsPage, &NewRemoteOptionsPage::valuesChanged, this, &NewRemoteDialog::refresh);
    connect(_namePage, &NewRemoteNamePage::nameChanged, this, &NewRemoteDialog::refresh);

    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(10);
    auto* note = new PlainLabel(QStringLiteral("* ") + l.changeConfirmedFields(), content);
    note->setObjectName(QStringLiteral("changeConfirmedFields"));
    note->setWordWrap(true);
    contentColumn->addWidget(note);
    contentColumn->addWidget(new CustomContainerInDlg(
        body, kBodyWidth, kBodyHeight, QMargins(kBodyPadding, kBodyPadding, kBodyPadding, kBodyPadding)));

    _back = new CustomFilledButton(l.back(), [this] { goToPage(_state.currentPage() - 1); });
    _back->setObjectName(QStringLiteral("backButton"));
    _next = new CustomFilledButton(l.next(), [this] { onNext(); });
    _next->setObjectName(QStringLiteral("nextButton"));

    auto* frame = new CustomDialog(CustomDialog::titleRow(title), content, {_back, _next}, 12, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(frame);

    watchTheme(this, [note](const AppTheme& t) { note->setLook(t.onSecondary, t.textTheme.bodyMedium); });
    refresh();
}

void NewRemoteDialog::goToPage(int page)
{
    _state.setCurrentPage(page);
    refresh();
    // A remote may have been made meanwhile, in another window or with rclone's own command.
    if (_state.currentPage() == Page::namePage && !_state.isEditMode())
        readTakenNames();
}

QCoro::Task<> NewRemoteDialog::readTakenNames()
{
    if (_state.isEditMode())
        co_return;
    QPointer<NewRemoteDialog> self(this);
    const quint64 read = ++_nameReads;
    const std::optional<QStringList> names = co_await FetchRemoteList::instance().currentRemoteNames();
    // Unread, the names known before stay: saving reads them again in any case.
    if (!self || read != _nameReads || !names)
        co_return;
    _state.setTakenNames(*names);
    _namePage->refresh();
    refresh();
}

void NewRemoteDialog::refresh()
{
    const int current = _state.currentPage();
    for (int page = Page::providerPage; page <= Page::savePage; ++page) {
        NewRemoteStepTitle* step = _steps.at(page - 1);
        if (page == current)
            step->setLook(NewRemoteStepTitle::Look::current);
        else if (_state.checkComplete(page))
            step->setLook(NewRemoteStepTitle::Look::complete);
        else
            step->setLook(NewRemoteStepTitle::Look::other);
    }
    const AppLocalizations& l = AppLocalizations::of();
    _back->setVisible(current > Page::providerPage);
    _next->setText(current == Page::savePage ? l.save() : l.next());
    _pages->setCurrentIndex(current - 1);
    _savePage->refresh();
}

void NewRemoteDialog::onNext()
{
    if (_state.currentPage() < Page::savePage) {
        goToPage(_state.currentPage() + 1);
        return;
    }
    if (!_state.saveable()) {
        appLogDebug(QStringLiteral("save not okay"));
        return;
    }
    save();
}

QCoro::Task<> NewRemoteDialog::prefill()
{
    if (!_state.isEditMode())
        co_return;
    QPointer<NewRemoteDialog> self(this);
    const QJsonObject config = co_await FetchRemoteList::instance().fetchRemoteDetails(*_state.editRemoteName());
    if (!self)
        co_return;
    // The configuration holds the remote's secrets: only its type and the names of its keys are logged.
    appLogDebug(QStringLiteral("NewRemoteDialog remote details: type = ") +
                config.value(QStringLiteral("type")).toString() + QStringLiteral(", keys = [") +
                config.keys().join(QStringLiteral(", ")) + QLatin1Char(']'));
    if (!_state.prefill(config))
        co_return;
    _providerPage->refresh();
    _optionsPage->rebuild();
    refresh();
    _providerPage->scrollToSelected();
}

QCoro::Task<> NewRemoteDialog::save()
{
    if (_saving)
        co_return; // one request at a time, also while its overlay has been put away
    _saving = true;
    QPointer<NewRemoteDialog> self(this);
    // The close control ends a browser authorisation that rclone may be waiting for; the request itself
    // goes on, and its answer is still taken below.
    // It is offered only where the controller can end it (the embedded rclone, on this machine).
    std::function<void()> closeControl;
    if (NewRemoteController::canEndAuthorisation())
        closeControl = [] { NewRemoteController::endAuthorisation(); };
    _loading = NewRemoteLoadingOverlay::open(this, std::move(closeControl));
    const QString name = _state.remoteName();
    const ProviderItem item = _state.workingProvider();
    bool saved = false;
    bool taken = false;
    try {
        NewRemoteController& controller = NewRemoteController::instance();
        if (_state.isEditMode()) {
            saved = co_await controller.updateRemote(name, item, _state.baseline(), _state.newType());
        } else {
            const NewRemoteController::CreateOutcome outcome = co_await controller.createRemote(name, item);
            saved = outcome == NewRemoteController::CreateOutcome::created;
            taken = outcome == NewRemoteController::CreateOutcome::nameTaken;
        }
    } catch (const std::exception& e) {
        appLogDebug(QStringLiteral("Save remote - An error occurred: ") + QString::fromUtf8(e.what()));
        saved = false;
    }
    // A wizard closed meanwhile is gone with everything typed into it: no message, no callback.
    if (!self)
        co_return;
    _saving = false;
    hideLoading();
    if (taken) {
        // Nothing was sent: the name page says why, with everything typed kept.
        QStringList names{name};
        _state.setTakenNames(names);
        _namePage->refresh();
        goToPage(Page::namePage);
        _namePage->field()->setFocus();
        co_return;
    }
    if (!saved) {
        const AppLocalizations& l = AppLocalizations::of();
        showAlertDialog(this, l.error(), l.failedToSaveRemoteConfig(), l.ok());
        co_return;
    }
    FetchRemoteList::instance().fetchAllRemoteDetails();
    if (_onSaved) {
        const std::function<void()> onSaved = _onSaved; // the caller may close the window in it
        onSaved();
    }
    if (self)
        ModalDialog::closeContaining(this, true);
}

void NewRemoteDialog::hideLoading()
{
    if (_loading)
        _loading->close();
    _loading = nullptr;
}
