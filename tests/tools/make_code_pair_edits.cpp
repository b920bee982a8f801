// Writes an invented code-pair edit file in the published layout (preamble, tab-separated rows).
// Usage: tallywick_code_pair_edits ROWS OUT.txt [--lf]
//        tallywick_code_pair_edits ROWS OUT.zip [--lf]   (the text inside a zip archive)
#include "support/code_pair_edit_files.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    bool ok = false;
    const qint64 rows = args.value(0).toLongLong(&ok);
    if (!ok || rows <= 0 || args.size() < 2) {
        std::fprintf(stderr, "usage: tallywick_code_pair_edits ROWS OUT.txt|OUT.zip [--lf]\n");
        return 2;
    }
    const QString out = args[1];
    const bool crlf = !args.contains(QStringLiteral("--lf"));
    try {
        if (out.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
            QTemporaryDir dir;
            const QString member = QFileInfo(out).completeBaseName() + QStringLiteral(".txt");
            const QString text = dir.filePath(member);
            CodePairEditFiles::writeGenerated(text, rows, crlf);
            CodePairEditFiles::writeZipOfFile(out, member, text);
        } else {
            CodePairEditFiles::writeGenerated(out, rows, crlf);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
