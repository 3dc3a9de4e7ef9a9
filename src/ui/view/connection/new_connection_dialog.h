#pragma once

#include "ui/view/connection/connection_form.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class ModalDialog;
class PlainLabel;
class QCheckBox;
class QLineEdit;
class QPushButton;

// The connection editor: adds an external connection, or edits one, on a working copy that is tested
// against its rclone with core/version and stored only after a successful test. Closes with true when
// it stored something.
class NewConnectionDialog : public QWidget {
    Q_OBJECT
public:
    // Stores a new connection; the manager passes ConnectionController::addConnection.
    using SaveCallback = std::function<QCoro::Task<bool>(ConnectionInfo)>;

    // Opens the editor over the window of context; neither a click outside nor the barrier closes it.
    static ModalDialog* open(QWidget* context, SaveCallback save, std::optional<ConnectionInfo> toEdit = std::nullopt);
    // The same, answering true when it stored the connection.
    static QCoro::Task<bool> show(QWidget* context, SaveCallback save,
                                  std::optional<ConnectionInfo> toEdit = std::nullopt);

    NewConnectionDialog(SaveCallback save, std::optional<ConnectionInfo> toEdit, QWidget* parent = nullptr);

    const ConnectionForm& form() const { return _form; }

    QCoro::Task<> testConnection();
    QCoro::Task<> save();

private:
    void addTextField(class QVBoxLayout* column, ConnectionForm::Field field, const QString& caption, bool masked);
    void refresh();
    // Places a host name for the plain-http warning; the warning follows once the answer is in.
    QCoro::Task<> lookUpHost(QString host);
    void fitScrollArea();
    void showMessageDialog(const QString& title, const QString& text);
    QString refusalText(ConnectionForm::SaveRefusal refusal) const;

    SaveCallback _save;
    ConnectionForm _form;
    QHash<ConnectionForm::Field, QLineEdit*> _fields;
    QHash<ConnectionForm::Field, PlainLabel*> _hints;
    QWidget* _accountRows = nullptr;
    QCheckBox* _useAccount = nullptr;
    PlainLabel* _httpWarning = nullptr;
    bool _busy = false;
    QSet<QString> _lookingUp;
};
