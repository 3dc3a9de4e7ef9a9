#pragma once

#include "ui/view/settings/settings_section.h"

#include <QColor>
#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;

struct ThemeColorOption {
    QString label;
    QRgb color;
};
// The seven theme colours, with English labels in every language.
const QList<ThemeColorOption>& themeColorOptions();

// Dark mode, theme colour, drop confirmation and what the jobs area shows.
class Interface : public SettingsSection {
    Q_OBJECT
public:
    explicit Interface(QWidget* parent = nullptr);

    QCheckBox* darkModeBox() const { return _dark; }
    QComboBox* themeColorBox() const { return _color; }
    QCheckBox* confirmDragAndDropBox() const { return _confirm; }
    QCheckBox* downloadBox() const { return _download; }
    QCheckBox* uploadBox() const { return _upload; }
    QCheckBox* syncBox() const { return _sync; }
    QCheckBox* showJobStateLogBox() const { return _stateLog; }

protected:
    void refresh() override;
    void changeEvent(QEvent* event) override;

private:
    void colourLabels();

    QCheckBox* _dark;
    QLabel* _colorLabel;
    QComboBox* _color;
    QCheckBox* _confirm;
    QLabel* _jobsLabel;
    QCheckBox* _download;
    QCheckBox* _upload;
    QCheckBox* _sync;
    QCheckBox* _stateLog;
};
