#pragma once

class QWidget;

// Shows each stalled job the tracker tells of, with a button that stops it, over the window of
// `context`. Follows the process's stall notice for as long as `context` lives.
void followJobStalls(QWidget* context);
