/*
 * Reports whether standard input and standard error are terminals, and reads one line from
 * standard input. When input is a terminal, it prompts on stderr and hides what is typed; piped
 * input is read as is, with no prompt.
 */
#include "platform/console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

bool Console::inputIsInteractive()
{
    return ::isatty(STDIN_FILENO) == 1;
}

bool Console::errorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

std::optional<QByteArray> Console::readSecretLine(const QString &prompt)
{
    const bool terminal = inputIsInteractive();
    termios saved {};
    if (terminal) {
        const QByteArray text = prompt.toLocal8Bit();
        std::fwrite(text.constData(), 1, std::size_t(text.size()), stderr);
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        // Echo off hides the secret, while ECHONL still echoes the newline so that the next output
        // starts on a fresh line.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    char *line = nullptr;
    std::size_t capacity = 0;
    // getline allocates the buffer itself; a negative length means end of input or an error, and
    // the result is then nullopt.
    const ssize_t length = ::getline(&line, &capacity, stdin);
    if (terminal)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::optional<QByteArray> result;
    if (length >= 0) {
        // Trailing line ends are stripped: "abc\r\n" (length 5) ends with end at 3, which gives
        // "abc".
        qsizetype end = length;
        while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r'))
            --end;
        result = QByteArray(line, end);
    }
    if (line) {
        // The buffer held a secret: wipe it before it goes back to the allocator.
        std::memset(line, 0, capacity);
        std::free(line);
    }
    return result;
}
