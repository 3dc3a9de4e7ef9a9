#pragma once

#include <QString>

class ModalDialog;
class QWidget;

// The delete question ("Confirm Delete") over the window of `context`: Cancel only closes it (false),
// Delete, in red, closes it with true; a click outside or Escape closes it without a result. Returns at
// once; null when the process has no window.
ModalDialog* openDeleteConfirmation(QWidget* context, const QString& message, const QString& objectName);
