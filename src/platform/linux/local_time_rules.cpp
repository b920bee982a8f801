/*
 * Points TZ at the system zone file unless the environment already sets TZ.
 */
#include "platform/local_time_rules.h"

#include <QByteArray>
#include <QtGlobal>

namespace LocalTimeRules {

void readOnce()
{
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
}

} // namespace LocalTimeRules
