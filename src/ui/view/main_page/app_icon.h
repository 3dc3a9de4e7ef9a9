#pragma once

#include <QIcon>

// The program's mark, drawn at every size asked: a rounded square in the default theme colour with a
// white rim and a white "V". The window icon of every window (and so the tray's) unless one is set.
QIcon programIcon();
