#pragma once

struct UpdateCheckResult;
class QWidget;

// Tells the user what the update checker found: every outcome of a check the user (or the monthly check)
// asked for, only a newer version for a background check. A newer version comes with a button that opens
// its release page in the browser; nothing is downloaded.
void showUpdateCheckResult(const UpdateCheckResult& result, bool foreground, QWidget* context = nullptr);

// Shows the outcome of every check of the process's update checker from now on.
void installUpdateNotice();
