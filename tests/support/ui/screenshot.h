#pragma once

#include <QString>

class QWidget;

namespace vantyx::test {

// Renders a window or dialog (with whatever lies over it) to <VANTYX_SCREENSHOT_DIR>/<name>.png when that
// variable is set, so that what a person would see can be looked at. Answers the file written, or an
// empty text when no folder is set or the picture could not be written.
QString saveScreenshot(QWidget* widget, const QString& name);

} // namespace vantyx::test
