#pragma once

class ModalDialog;
class QWidget;

// The "Application Log" dialog: the program log viewer in a box of 800 x 800 and a Close button.
// Returns at once; a click outside or Escape also closes it. Null when the process has no window.
ModalDialog* openLogView(QWidget* context);
