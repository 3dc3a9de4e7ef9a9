#pragma once

#include <QString>

class ModalDialog;
class QWidget;

// A plain message dialog over the window of `context` (the root window when null): the title, the
// message (both shown as plain text) and one button that closes it. Returns at once; a click outside or
// Escape also closes it. Null when the process has no window.
ModalDialog* showAlertDialog(QWidget* context, const QString& title, const QString& message, const QString& buttonText);
