#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ModalDialog;
class PlainLabel;
class QLineEdit;

// The one-field dialog of the explorer's New Folder and Rename: a title, a text field with a hint that
// has the focus and starts empty, Cancel and a confirming button. Enter or the button confirms; the
// name is trimmed, and a name that names no single new entry, or that `check` refuses, is shown at the
// field and the dialog stays open. An empty name closes it without a result.
class ExplorerNameDialog : public QWidget {
    Q_OBJECT
public:
    // Why a trimmed name cannot be used; none when it can. May ask rclone.
    using Check = std::function<QCoro::Task<std::optional<QString>>(QString name)>;

    // Closes with the accepted name (a QString), or without a result.
    static ModalDialog* open(QWidget* context, const QString& title, int titleSize, const QString& hint,
                             const QString& confirmText, const QString& objectName, Check check = {});

    ExplorerNameDialog(const QString& title, int titleSize, const QString& hint, const QString& confirmText,
                       Check check, QWidget* parent = nullptr);

    QLineEdit* field() const { return _field; }
    PlainLabel* problem() const { return _problem; }

    // The refusal shown for a name that cannot be one entry of a folder, or none.
    static std::optional<QString> nameRefusal(const QString& name);
    // Why a new entry `name` in the folder `parentPath` of `remote` must not be made: the name is taken
    // there, or it could not be checked (asks rclone). `ownName` is the entry's name before a rename: a
    // case-insensitive remote answers with the entry itself for a new spelling of it.
    static QCoro::Task<std::optional<QString>> takenNameRefusal(QString remote, QString parentPath, QString name,
                                                                QString ownName);

Q_SIGNALS:
    void checked();

private:
    QCoro::Task<> confirm();

    Check _check;
    QLineEdit* _field;
    PlainLabel* _problem;
    bool _checking = false;
};
