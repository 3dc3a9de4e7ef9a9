#pragma once

// Copy, cut and paste shortcuts are acted on by the explorer pane under the pointer in a call it queues
// (Qt::QueuedConnection) when the request arrives. A request that no pane took up in that pass (the pointer was over no
// pane) is dropped then, so that moving the pointer over a pane later never performs an old paste. Panes call this
// once; the sweep is process-wide.
void installShortcutSweep();
