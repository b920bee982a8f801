/*
 * Declares the engine's opaque handle types, the result, column type and open flag constants the
 * program compares against, and a struct of function pointers filled from the loaded library at
 * run time. Every pointer starts null until the engine binds it.
 */
#pragma once

// The slice of the SQLite C interface the program uses. The engine (SQLCipher or plain SQLite)
// is loaded at run time, so nothing here links against either library.

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {
// Result codes returned by step and the other calls; SqlException also matches BUSY and LOCKED
// through the low byte of an extended code.
constexpr int OK = 0;
constexpr int BUSY = 5;
constexpr int LOCKED = 6;
constexpr int CONSTRAINT = 19;
constexpr int ROW = 100;
constexpr int DONE = 101;

// The values column_type returns for a column of the current row.
constexpr int INTEGER = 1;
constexpr int FLOAT = 2;
constexpr int TEXT = 3;
constexpr int BLOB = 4;
constexpr int NULL_ = 5;

// Flags for open_v2; NOMUTEX leaves the handle without locking of its own, so a connection must
// stay on one thread.
constexpr int OPEN_READWRITE = 0x00000002;
constexpr int OPEN_CREATE = 0x00000004;
constexpr int OPEN_NOMUTEX = 0x00008000;

using Destructor = void (*)(void *);
inline Destructor transient()
{
    // The value -1 cast to a destructor is the engine's marker telling bind_text to copy the bytes
    // immediately.
    return reinterpret_cast<Destructor>(-1);
}
} // namespace sqlite

/// Function table resolved from the loaded engine library.
struct SqliteApi {
    int (*open_v2)(const char *, sqlite3 **, int, const char *) = nullptr;
    int (*close_v2)(sqlite3 *) = nullptr;
    int (*exec)(sqlite3 *, const char *, int (*)(void *, int, char **, char **), void *, char **) = nullptr;
    int (*prepare_v2)(sqlite3 *, const char *, int, sqlite3_stmt **, const char **) = nullptr;
    int (*step)(sqlite3_stmt *) = nullptr;
    int (*reset)(sqlite3_stmt *) = nullptr;
    int (*clear_bindings)(sqlite3_stmt *) = nullptr;
    int (*finalize)(sqlite3_stmt *) = nullptr;
    int (*bind_null)(sqlite3_stmt *, int) = nullptr;
    int (*bind_int64)(sqlite3_stmt *, int, long long) = nullptr;
    int (*bind_double)(sqlite3_stmt *, int, double) = nullptr;
    int (*bind_text)(sqlite3_stmt *, int, const char *, int, sqlite::Destructor) = nullptr;
    int (*column_count)(sqlite3_stmt *) = nullptr;
    int (*column_type)(sqlite3_stmt *, int) = nullptr;
    long long (*column_int64)(sqlite3_stmt *, int) = nullptr;
    double (*column_double)(sqlite3_stmt *, int) = nullptr;
    const unsigned char *(*column_text)(sqlite3_stmt *, int) = nullptr;
    int (*column_bytes)(sqlite3_stmt *, int) = nullptr;
    const char *(*column_name)(sqlite3_stmt *, int) = nullptr;
    const char *(*errmsg)(sqlite3 *) = nullptr;
    int (*extended_errcode)(sqlite3 *) = nullptr;
    int (*changes)(sqlite3 *) = nullptr;
    long long (*last_insert_rowid)(sqlite3 *) = nullptr;
    void (*free)(void *) = nullptr;
    const char *(*libversion)() = nullptr;
    int (*busy_timeout)(sqlite3 *, int) = nullptr;
};
