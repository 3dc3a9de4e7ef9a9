#pragma once

#include "core/model/connection_info.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// What the connection editor holds while the user types: a working copy of the connection whose edit
// texts follow the fields, and whether the texts in front of the user are the ones the last successful
// test used. It knows nothing of widgets, so the editor's rules can be checked on their own.
class ConnectionForm {
public:
    enum class Field { displayName, remoteAddress, userName, password };
    static constexpr std::array<Field, 4> kFields{Field::displayName, Field::remoteAddress, Field::userName,
                                                  Field::password};

    // Why Save refuses, in the order the checks run.
    enum class SaveRefusal { none, notTested, emptyDisplayName, reservedDisplayName, duplicateDisplayName };

    // A new connection (all defaults) without toEdit; otherwise a copy of toEdit, which stays untouched.
    explicit ConnectionForm(std::optional<ConnectionInfo> toEdit = std::nullopt);

    // The working copy; API::getVersion reads its edit texts and fills in its os and version.
    ConnectionInfo& workingCopy() { return _working; }
    const ConnectionInfo& workingCopy() const { return _working; }
    const std::optional<ConnectionInfo>& connectionToEdit() const { return _toEdit; }
    bool isEditMode() const { return _toEdit.has_value(); }

    QString text(Field field) const;
    // A text that really changes voids the last test.
    void setText(Field field, const QString& text);
    bool useAccount() const { return _working.useAccount; }
    // The account switch does not void the test: the texts that were tested are still there.
    void setUseAccount(bool on) { _working.useAccount = on; }

    bool isConnectionTested() const { return _tested; }
    void setConnectionTested(bool tested) { _tested = tested; }

    // The "required" hint under a field; a hint only, Save enforces the display name alone.
    bool showsRequiredHint(Field field) const { return text(field).isEmpty(); }

    // The first reason, if any, why Save must not store the form; externals are the external
    // connections in list order.
    SaveRefusal saveRefusal(const QList<ConnectionInfo>& externals) const;

    // The record Save hands on: the working copy with the four texts copied into its fields (the user
    // name and password also when the account is off).
    ConnectionInfo committed() const;

    // True when the user name and password would cross the network unencrypted: an account over plain
    // http to a host that is not this machine (not its loopback, wildcard or own addresses, nor a name
    // a look-up found to resolve to one of them). A name not looked up yet counts as another machine's.
    bool sendsCredentialsInClear() const
    {
        return sendsCredentialsInClear(_working.remoteAddressText, _working.useAccount, _hostsHere);
    }
    static bool sendsCredentialsInClear(const QString& address, bool useAccount,
                                        const QHash<QString, bool>& hostsHere = {});

    // The host name of a plain-http address that only a look-up can place; empty otherwise (https, an
    // address, localhost, no host).
    static QString hostToLookUp(const QString& address);
    // What the look-up of a host name found: whether it resolves to this machine.
    void noteHostLookup(const QString& host, bool thisMachine) { _hostsHere.insert(host.toLower(), thisMachine); }
    bool hostLookedUp(const QString& host) const { return _hostsHere.contains(host.toLower()); }

    // Exact, case-sensitive match against the external connections' names, untrimmed.
    static bool isDuplicateDisplayName(const QString& displayName, const QList<ConnectionInfo>& externals);

    static bool isLocalHost(const QString& host);

private:
    QString* textOf(Field field);

    ConnectionInfo _working;
    std::optional<ConnectionInfo> _toEdit;
    bool _tested = false;
    QHash<QString, bool> _hostsHere; // host name (lower case) -> resolves to this machine
};
