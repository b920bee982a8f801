#include "platform/runtime_directory.h"

namespace RuntimeDirectory {

void prepare()
{
    // Windows has no such folder to name.
}

} // namespace RuntimeDirectory
