#pragma once

#include <QString>

class QScrollArea;
class QWidget;

// A vertical scroll area for a dialog body: no frame, no horizontal scrolling, and see-through, so the
// body box's colour shows behind content.
QScrollArea* bodyScrollArea(QWidget* content, const QString& objectName);
