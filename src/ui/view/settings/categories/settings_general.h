#pragma once

#include "ui/view/settings/settings_section.h"

class QComboBox;
class QLabel;

// The interface language.
class General : public SettingsSection {
    Q_OBJECT
public:
    explicit General(QWidget* parent = nullptr);
    QComboBox* languageBox() const { return _language; }

protected:
    void refresh() override;

private:
    QLabel* _label;
    QComboBox* _language;
};
