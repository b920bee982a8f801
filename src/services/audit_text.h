#pragma once

#include <QString>

/// Character classes and trimming shared by the audit and the rules loader. The patterns the
/// audit follows use ECMAScript's notion of white space, which differs from Qt's and PCRE's.
namespace AuditText {

/// ECMAScript "\s": the Unicode space separators, tab, line breaks and U+FEFF (but not U+0085).
bool isEcmaSpace(QChar c);
/// Unicode White_Space or the byte-order mark U+FEFF: what trimming removes.
bool isTrimSpace(QChar c);
/// Removes isTrimSpace characters from both ends.
QString trimmed(const QString &text);

} // namespace AuditText
