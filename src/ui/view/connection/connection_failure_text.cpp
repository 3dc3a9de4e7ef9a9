#include "ui/view/connection/connection_failure_text.h"

#include "core/l10n/app_localizations.h"

QString connectionFailureText(const API::VersionCheck& check, const QString& address)
{
    const AppLocalizations& l = AppLocalizations::of();
    const QString at = address.trimmed();
    switch (check.failure) {
    case API::ConnectionFailure::invalidAddress:
        return l.connectionAddressNotValid(at);
    case API::ConnectionFailure::credentialsRefused:
        return l.connectionCredentialsRefused(at);
    case API::ConnectionFailure::nothingAnswers:
        return l.connectionNothingAnswers(at);
    case API::ConnectionFailure::anotherUser:
        return l.connectionAnotherUser(at);
    case API::ConnectionFailure::notRclone:
        return l.connectionNotRclone(at, QString::number(check.status));
    case API::ConnectionFailure::passwordUnreadable:
        return l.connectionPasswordUnreadable(at);
    case API::ConnectionFailure::none:
        break;
    }
    return l.failedToConnect();
}
