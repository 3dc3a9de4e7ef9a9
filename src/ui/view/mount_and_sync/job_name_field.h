#pragma once

#include "ui/view/mount_and_sync/filtered_line_edit.h"

// The job name field of the job editor and of its Save to Jobs dialog: letters, digits, "_", "-", ".",
// white space and parentheses only, at most 80 characters (SyncJobSettings::filterJobName), with the
// hint `allowedCharacters`.
class JobNameField : public FilteredLineEdit {
    Q_OBJECT
public:
    explicit JobNameField(QWidget* parent = nullptr);

private:
    void retranslate();
};
