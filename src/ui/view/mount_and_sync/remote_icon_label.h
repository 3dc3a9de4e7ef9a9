#pragma once

class QLabel;
class QString;

// The icon of a remote by its name as a label of `size` pixels: the remote's own icon (a local root or
// unknown name gives the local-disk icon), a grey question mark where there is none.
QLabel* remoteIconLabel(const QString& remote, int size);
