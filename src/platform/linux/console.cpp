#include "platform/console.h"

#include <unistd.h>

bool Console::inputIsInteractive() { return ::isatty(STDIN_FILENO) == 1; }

bool Console::errorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }
