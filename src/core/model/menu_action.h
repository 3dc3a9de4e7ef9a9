#pragma once

#include <QString>

// The entries of the explorer's context menus. `delete_` is the menu's "delete" (a C++ keyword).
enum class MenuAction {
    cut,
    copy,
    paste,
    download,
    delete_,
    info,
    sync,
    mount,
    newFolder,
    rename,
    reload,
    upload,
    openInExplorer,
};

// "MenuAction." followed by the entry's name ("MenuAction.delete").
QString toString(MenuAction action);
