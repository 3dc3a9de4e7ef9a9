#pragma once

#include "ui/view/remote/new_remote_dialog_state.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class CustomFilledButton;
class ModalDialog;
class NewRemoteNamePage;
class NewRemoteOptionsPage;
class NewRemoteProviderPage;
class NewRemoteSavePage;
class NewRemoteStepTitle;
class QStackedWidget;

// The new-remote wizard: creates a remote of one of rclone's back ends, or edits an existing remote, in
// four pages (Provider, Options, Name, Save). It works on its own copies of rclone's descriptions, so
// closing it leaves nothing behind; it reports a successful save only through the callback. Option
// values may be secrets: none is ever logged or shown beyond the masked field the user types into.
class NewRemoteDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBodyWidth = 820;
    static constexpr int kBodyHeight = 470;

    // Opens the wizard as a modal dialog that a click outside closes, and returns at once. `onSaved`
    // (may be empty) is called once after a successful save; a remote name opens it in edit mode.
    static void show(QWidget* context, std::function<void()> onSaved, const QString& title,
                     std::optional<QString> editRemoteName = std::nullopt);
    // The same, answering the open dialog (null when there is no window).
    static ModalDialog* open(QWidget* context, std::function<void()> onSaved, const QString& title,
                             std::optional<QString> editRemoteName = std::nullopt);

    NewRemoteDialog(std::function<void()> onSaved, const QString& title, std::optional<QString> editRemoteName,
                    QWidget* parent = nullptr);

    const NewRemoteDialogState& state() const { return _state; }
    void goToPage(int page);

    NewRemoteProviderPage* providerPage() const { return _providerPage; }
    NewRemoteOptionsPage* optionsPage() const { return _optionsPage; }
    NewRemoteNamePage* namePage() const { return _namePage; }
    NewRemoteSavePage* savePage() const { return _savePage; }
    NewRemoteStepTitle* stepTitle(int page) const { return _steps.value(page - 1); }
    CustomFilledButton* backButton() const { return _back; }
    CustomFilledButton* nextButton() const { return _next; }
    bool isSaving() const { return _saving; }

    // Edit mode: takes the remote's configuration from rclone and chooses its back end with its values.
    QCoro::Task<> prefill();
    // Create mode: reads the names rclone's remotes have now, which the new remote's name must not take.
    QCoro::Task<> readTakenNames();

private:
    void refresh();
    void onNext();
    QCoro::Task<> save();
    void hideLoading();

    std::function<void()> _onSaved;
    NewRemoteDialogState _state;
    QList<NewRemoteStepTitle*> _steps;
    QStackedWidget* _pages;
    NewRemoteProviderPage* _providerPage;
    NewRemoteOptionsPage* _optionsPage;
    NewRemoteNamePage* _namePage;
    NewRemoteSavePage* _savePage;
    CustomFilledButton* _back;
    CustomFilledButton* _next;
    QPointer<ModalDialog> _loading;
    bool _saving = false;
    quint64 _nameReads = 0; // only the read started last is taken
};
