#include "core/controller/provider/alert_notifier.h"

AlertNotifier& globalAlertProvider()
{
    static AlertNotifier notifier;
    return notifier;
}
