/*
 * Windows console helpers: whether standard input and standard error are terminals, and reading a
 * secret line from standard input, with echo off only while input is a terminal.
 */
#include "platform/console.h"

#include <io.h>
#include <stdio.h>
#include <windows.h>

#include <cstring>
#include <string>

bool Console::inputIsInteractive()
{
    return _isatty(_fileno(stdin)) != 0;
}

bool Console::errorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

std::optional<QByteArray> Console::readSecretLine(const QString &prompt)
{
    const bool terminal = inputIsInteractive();
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    if (terminal) {
        const QByteArray text = prompt.toLocal8Bit();
        // The prompt goes to standard error so it never mixes with standard output.
        fwrite(text.constData(), 1, size_t(text.size()), stderr);
        fflush(stderr);
        GetConsoleMode(input, &saved);
        SetConsoleMode(input, saved & ~DWORD(ENABLE_ECHO_INPUT));
    }
    std::string line;
    bool got = false;
    for (int c; (c = fgetc(stdin)) != EOF;) {
        got = true;
        if (c == '\n')
            break;
        line.push_back(char(c));
    }
    if (terminal) {
        SetConsoleMode(input, saved);
        // Echo was off, so the user's Enter left the cursor on the prompt line.
        fputc('\n', stderr);
    }
    std::optional<QByteArray> result;
    // None only when input ended before any character; an empty line gives an empty array.
    if (got) {
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        result = QByteArray(line.data(), qsizetype(line.size()));
    }
    SecureZeroMemory(line.data(), line.size());
    return result;
}
