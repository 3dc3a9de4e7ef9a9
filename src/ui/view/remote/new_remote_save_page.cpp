#include "ui/view/remote/new_remote_save_page.h"

#include "core/controller/connections/connection_controller.h"
#include "core/l10n/app_localizations.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/connection/body_scroll_area.h"
#include "ui/view/remote/new_remote_dialog_state.h"
#include "ui/view/theme_notifier.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using Missing = NewRemoteDialogState::Missing;

QWidget* missingTile(const QString& title, const QString& text)
{
    const AppTheme& t = currentTheme();
    auto* tile = new QWidget;
    tile->setObjectName(QStringLiteral("missingTile"));
    auto* box = new QVBoxLayout(tile);
    box->setContentsMargins(12, 6, 12, 6);
    box->setSpacing(2);
    auto* heading = new PlainLabel(title, tile);
    heading->setObjectName(QStringLiteral("missingTitle"));
    heading->setLook(t.onSurface, t.textTheme.bodyLarge, QFont::Bold);
    auto* message = new PlainLabel(text, tile);
    message->setObjectName(QStringLiteral("missingText"));
    message->setLook(t.error, t.textTheme.bodyMedium);
    box->addWidget(heading);
    box->addWidget(message);
    return tile;
}

} // namespace

NewRemoteSavePage::NewRemoteSavePage(NewRemoteDialogState& state, QWidget* parent)
    : QWidget(parent), _state(state), _column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("savePage"));
    _column->setContentsMargins(0, 0, 0, 0);
    watchTheme(this, [this](const AppTheme&) { refresh(); });
}

void NewRemoteSavePage::refresh()
{
    const AppLocalizations& l = AppLocalizations::of();
    const AppTheme& t = currentTheme();
    delete _content;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("saveContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    const QList<Missing> missing = _state.missing();
    if (missing.isEmpty()) {
        column->addStretch(1);
        auto* ready = new PlainLabel(l.readyToSave(), content);
        ready->setObjectName(QStringLiteral("readyToSave"));
        ready->setAlignment(Qt::AlignCenter);
        ready->setLook(t.onSurface, t.textTheme.headlineSmall, QFont::Bold);
        column->addWidget(ready);
        if (!ConnectionController::instance().selectedIsInternal()) {
            auto* note = new PlainLabel(l.addRemoteExtOAuthDescription(), content);
            note->setObjectName(QStringLiteral("oauthNote"));
            note->setAlignment(Qt::AlignCenter);
            note->setWordWrap(true);
            note->setLook(t.error, t.textTheme.bodyMedium);
            column->addSpacing(12);
            column->addWidget(note);
        }
        column->addStretch(1);
    } else {
        for (const Missing& m : missing) {
            switch (m.kind) {
            case Missing::Kind::provider:
                column->addWidget(missingTile(l.selectProvider(), l.chooseAProvider()));
                break;
            case Missing::Kind::remoteName:
                column->addWidget(missingTile(l.remoteName(), l.thisFieldIsRequired()));
                break;
            case Missing::Kind::remoteNameTaken:
                column->addWidget(missingTile(l.remoteName(), l.remoteNameTaken()));
                break;
            case Missing::Kind::option:
                column->addWidget(missingTile(m.optionName, l.thisFieldIsRequired()));
                break;
            }
        }
        column->addStretch(1);
    }
    _content = bodyScrollArea(content, QStringLiteral("saveScroll"));
    _column->addWidget(_content);
    _content->show(); // at once, not on the next turn of the event loop
}
