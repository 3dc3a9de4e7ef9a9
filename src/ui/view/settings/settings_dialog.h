#pragma once

#include "ui/view/components/custom_dialog.h"

class ModalDialog;
class SettingsCategories;

// Every user setting on one scrolling page; each change is stored at once, so there is no Save or Cancel.
class SettingsDialog : public CustomDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(QWidget* parent = nullptr);

    // Opens the dialog (800 x 650, draggable, a click outside closes it) over the window of `context`.
    static ModalDialog* show(QWidget* context);

    SettingsCategories* categories() const { return _categories; }

private:
    SettingsDialog(SettingsCategories* categories, QWidget* parent);
    void retitle();
    SettingsCategories* _categories;
};
