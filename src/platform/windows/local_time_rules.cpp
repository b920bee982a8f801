#include "platform/local_time_rules.h"

namespace LocalTimeRules {

// The C runtime here keeps its time zone once read.
void readOnce()
{
}

} // namespace LocalTimeRules
