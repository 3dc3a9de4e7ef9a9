#pragma once

#include "core/model/connection_info.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class PlainLabel;
class QPushButton;

// The bottom line of the page: the program and its version at the left, at the right the rclone the
// selected connection talks to, or, once that rclone no longer answers, that it is lost and how to get
// it back. It follows the connection controller and the connection's health by itself.
class MainStatusBar : public QWidget {
    Q_OBJECT
public:
    // What the line offers when the connection is lost.
    struct Offers {
        // The embedded rclone: started again with the stored settings; true when it runs again.
        std::function<QCoro::Task<bool>()> restartEmbeddedRclone;
        // Any other connection: the connection manager over the given context.
        std::function<void(QWidget*)> showConnectionManager;
    };

    explicit MainStatusBar(QWidget* parent = nullptr);

    void setOffers(Offers offers);

    PlainLabel* versionLabel() const { return _version; }
    PlainLabel* statusLabel() const { return _status; }
    // "Start rclone again" or "Connection Manager" while the connection is lost; hidden otherwise.
    QPushButton* offerButton() const { return _offer; }

    // "Connected to rclone <version> (<address>, <os>)", or "Not connected to rclone (<address>)" when
    // `lost`; empty without a selected connection.
    static QString statusText(const std::optional<ConnectionInfo>& selected, bool lost = false);

Q_SIGNALS:
    // After the offered restart of the embedded rclone, with its outcome.
    void restartFinished(bool ok);

private:
    void refresh();
    // The start found no rclone and nothing but the embedded rclone could be selected.
    static bool rcloneMissing();
    void takeOffer();
    QCoro::Task<> restart();

    PlainLabel* _version;
    PlainLabel* _status;
    QPushButton* _offer;
    Offers _offers;
    bool _restarting = false;
};
