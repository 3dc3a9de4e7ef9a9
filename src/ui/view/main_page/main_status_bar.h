#pragma once

#include "model/connection_info.h"

#include <QWidget>

#include <optional>

class PlainLabel;

// The bottom line of the page: the program and its version at the left, at the right the rclone the
// selected connection talks to. It follows the connection controller by itself.
class MainStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit MainStatusBar(QWidget* parent = nullptr);

    PlainLabel* versionLabel() const { return _version; }
    PlainLabel* statusLabel() const { return _status; }

    // "Connected to rclone <version> (<address>, <os>)"; empty without a selected connection.
    static QString statusText(const std::optional<ConnectionInfo>& selected);

private:
    void refresh();

    PlainLabel* _version;
    PlainLabel* _status;
};
