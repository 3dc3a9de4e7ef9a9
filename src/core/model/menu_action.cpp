#include "core/model/menu_action.h"

QString toString(MenuAction action)
{
    const char* name = "";
    switch (action) {
    case MenuAction::cut:
        name = "cut";
        break;
    case MenuAction::copy:
        name = "copy";
        break;
    case MenuAction::paste:
        name = "paste";
        break;
    case MenuAction::download:
        name = "download";
        break;
    case MenuAction::delete_:
        name = "delete";
        break;
    case MenuAction::info:
        name = "info";
        break;
    case MenuAction::sync:
        name = "sync";
        break;
    case MenuAction::mount:
        name = "mount";
        break;
    case MenuAction::newFolder:
        name = "newFolder";
        break;
    case MenuAction::rename:
        name = "rename";
        break;
    case MenuAction::reload:
        name = "reload";
        break;
    case MenuAction::upload:
        name = "upload";
        break;
    case MenuAction::openInExplorer:
        name = "openInExplorer";
        break;
    }
    return QStringLiteral("MenuAction.") + QLatin1StringView(name);
}
