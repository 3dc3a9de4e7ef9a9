#include "core/controller/provider/alert_provider.h"

AlertNotifier& globalAlertProvider()
{
    static AlertNotifier notifier;
    return notifier;
}
