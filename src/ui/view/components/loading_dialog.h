#pragma once

class ModalDialog;
class QWidget;

// "Connecting...": a modal dialog with a progress circle that neither a click outside nor Escape closes;
// the caller closes it when the work is done. Null when the process has no window.
ModalDialog* showLoadingDialog(QWidget* context);
