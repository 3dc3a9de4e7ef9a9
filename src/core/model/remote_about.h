#pragma once

#include <QJsonObject>

// The quota of one remote from operations/about; -1 where rclone gives no figure.
class RemoteAbout {
public:
    RemoteAbout(qint64 free, qint64 other, qint64 used) : _free(free), _other(other), _used(used) {}

    // The quota when no usable reply came: every figure unknown.
    static RemoteAbout empty() { return RemoteAbout(-1, -1, -1); }

    // Reads "free", "other" and "used" (-1 when absent or null); every present value, "total" included
    // although it is not kept, must be a whole number, else JsonTypeError.
    static RemoteAbout fromJson(const QJsonObject& json);

    qint64 free() const { return _free; }
    qint64 other() const { return _other; }
    qint64 used() const { return _used; }

private:
    qint64 _free;
    qint64 _other;
    qint64 _used;
};
