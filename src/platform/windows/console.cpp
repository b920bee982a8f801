#include "platform/console.h"

#include <io.h>
#include <stdio.h>

bool Console::inputIsInteractive() { return _isatty(_fileno(stdin)) != 0; }

bool Console::errorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
