#pragma once

#include "core/model/connection_info.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class ModalDialog;
class QScrollArea;
class QVBoxLayout;

// The connection manager: the embedded rclone's connection and the user's external ones as cards, each
// connected to after a successful version check; adds, edits and deletes external connections and
// updates the embedded rclone. It reads the connection controller afresh on every rebuild and rebuilds
// after its own actions.
class ConnectionManagerDialog : public QWidget {
    Q_OBJECT
public:
    // Opens the manager over the window of context; a click outside closes it.
    static ModalDialog* show(QWidget* context);

    explicit ConnectionManagerDialog(QWidget* parent = nullptr);

    bool isSelfUpdating() const { return _selfUpdating; }

    // Reloads the controller from the store (which checks the internal and the selected connection),
    // then rebuilds.
    QCoro::Task<> initialize();
    QCoro::Task<> connectTo(ConnectionInfo info);
    QCoro::Task<> newConnection();
    QCoro::Task<> editConnection(ConnectionInfo info);
    QCoro::Task<> deleteConnection(ConnectionInfo info);
    QCoro::Task<> confirmSelfUpdate();

    void rebuild();

Q_SIGNALS:
    void rebuilt();

private:
    QWidget* buildHeader(const ConnectionInfo& selected);
    QWidget* buildEmbeddedCard(const ConnectionInfo& internal, bool selected);
    QWidget* buildExternalRcloneList();
    QWidget* buildExternalCard(const ConnectionInfo& info);
    bool isSelected(const ConnectionInfo& info) const;
    void showConnectionFailedDialog(const QString& reason);

    QVBoxLayout* _column;
    QWidget* _body = nullptr;
    QPointer<QScrollArea> _list;
    bool _selfUpdating = false;
};
