#pragma once

#include "ui/view/mount_and_sync/setting_row.h"

class QLineEdit;
class QToolButton;

// One number of the advanced page: its title, a text field holding the number as typed (no input
// filter: the text is the setting, read as a number when the job's document is built), an up and a
// down arrow, and a grey subtitle. The arrows read the text as a decimal integer and write back one
// more or one less, without bounds; on a text that is no number they change nothing.
class NumberSettingRow : public SettingRow {
    Q_OBJECT
public:
    explicit NumberSettingRow(const QString& name, QWidget* parent = nullptr);

    // Shows the value unless the field already holds it (so typing is never disturbed).
    void setValue(const QString& text);
    QString value() const;

    QLineEdit* field() const { return _field; }
    QToolButton* upButton() const { return _up; }
    QToolButton* downButton() const { return _down; }

Q_SIGNALS:
    // The user changed the text, by typing or with an arrow.
    void edited(const QString& text);

private:
    void step(int delta);

    QLineEdit* _field;
    QToolButton* _up;
    QToolButton* _down;
};
