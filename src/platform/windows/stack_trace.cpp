#include "platform/stack_trace.h"

// Symbolised traces need DbgHelp and shipped symbols; none are given.
QString StackTrace::current()
{
    return {};
}
