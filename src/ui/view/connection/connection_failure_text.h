#pragma once

#include "core/rc/api.h"

#include <QString>

// Why a connection check failed, in the person's language, for the address they entered.
QString connectionFailureText(const API::VersionCheck& check, const QString& address);
