/*
 * Works out where the document folders live and copies files into them. The root is the session
 * root if one is set, else a preference override that already exists as a folder, else a folder
 * under the user's Documents. The standard subfolders are created for the session and default
 * roots but not for the override. Each getter creates its folder before returning it.
 * copyIntoBillingDocs claims a free versioned name in a date folder, then copies the bytes in
 * chunks and removes the partial target if any step fails.
 */
#include "services/local_vault_service.h"

#include "base/app_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

namespace {
// Guards g_sessionRoot, so the setter and the readers may run on different threads; an empty root
// means none is set.
QMutex g_sessionRootMutex;
QString g_sessionRoot;

// An existing folder is accepted as is; mkpath also creates missing parents, and any failure
// throws AppException.
void makePath(const QString &path)
{
    if (QFileInfo(path).isDir())
        return;
    if (!QDir().mkpath(path))
        throw AppException(QStringLiteral("Cannot create folder: ") + path);
}
} // namespace

LocalVaultService::LocalVaultService() = default;

LocalVaultService::LocalVaultService(PrefsService prefs) : m_prefs(std::move(prefs)) {}

void LocalVaultService::setSessionRootDir(const QString &root)
{
    QMutexLocker lock(&g_sessionRootMutex);
    // Stored absolute and cleaned, so a relative root is resolved against the current folder when
    // it is set; an empty root clears it.
    g_sessionRoot = root.isEmpty() ? QString() : QDir::cleanPath(QDir(root).absolutePath());
}

QString LocalVaultService::sessionRootDir()
{
    QMutexLocker lock(&g_sessionRootMutex);
    return g_sessionRoot;
}

QString LocalVaultService::defaultRootDir()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(docs).filePath(QStringLiteral("Tallywick"));
}

void LocalVaultService::ensureStandardFolders(const QString &root)
{
    // _Rules is not among these; subDir creates it when it is first asked for.
    for (const char *name : {"_BillingDocs", "_Summaries", "_Exports"})
        makePath(QDir(root).filePath(QLatin1String(name)));
}

QString LocalVaultService::getRootDir() const
{
    const QString session = sessionRootDir();
    if (!session.isEmpty()) {
        makePath(session);
        ensureStandardFolders(session);
        return session;
    }
    // The override is never created: a path that is not an existing folder falls through to the
    // default root.
    if (const auto override = m_prefs.getRootDirOverride(); override && !override->isEmpty()) {
        if (QFileInfo(*override).isDir())
            return *override;
    }
    const QString root = defaultRootDir();
    makePath(root);
    ensureStandardFolders(root);
    return root;
}

QString LocalVaultService::subDir(const QString &name) const
{
    const QString dir = QDir(getRootDir()).filePath(name);
    makePath(dir);
    return dir;
}

QString LocalVaultService::dateFolderName(const QDate &date)
{
    // Zero padding keeps the folder names sorting in date order.
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

QString LocalVaultService::getBillingDocsDir(const QDate &date) const
{
    return subDir(QStringLiteral("_BillingDocs/") + dateFolderName(date));
}

QString LocalVaultService::getSummariesDir() const { return subDir(QStringLiteral("_Summaries")); }
QString LocalVaultService::getExportsDir() const { return subDir(QStringLiteral("_Exports")); }
QString LocalVaultService::getRulesDir() const { return subDir(QStringLiteral("_Rules")); }

QString LocalVaultService::sanitizeFileName(const QString &name)
{
    QString out = name;
    for (QChar &c : out) {
        switch (c.unicode()) {
        // Each of these nine characters becomes '_', e.g. "a:b?.pdf" gives "a_b_.pdf"; every other
        // character is kept.
        case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*':
            c = QLatin1Char('_');
            break;
        default:
            break;
        }
    }
    return out;
}

QString LocalVaultService::copyIntoBillingDocs(const QDate &date, const QString &sourcePath) const
{
    const QString dateDir = getBillingDocsDir(date);

    // The file name is whatever follows the last separator of either kind.
    const qsizetype cut = std::max(sourcePath.lastIndexOf(QLatin1Char('/')), sourcePath.lastIndexOf(QLatin1Char('\\')));
    // With no separator, cut is -1, so the whole path is the name.
    const QString name = sanitizeFileName(sourcePath.mid(cut + 1));
    // Split at the last dot: "scan.v2.pdf" gives base "scan.v2" and ext ".pdf"; with no dot, ext
    // is empty.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? name.left(dot) : name;
    const QString ext = dot >= 0 ? name.mid(dot) : QString();

    if (!QFileInfo(sourcePath).isFile())
        throw AppException(QStringLiteral("Source file does not exist: ") + sourcePath);
    makePath(dateDir);

    QFile source(sourcePath);
    QString target = QDir(dateDir).filePath(name);
    QFile out;
    // Choosing the free name and creating the file are one step: NewOnly is O_CREAT|O_EXCL, so two
    // concurrent copies can never pick the same target and nothing is ever replaced.
    for (int n = 1;; ++n) {
        // The first try uses the plain name, and later tries use name_v2.ext, name_v3.ext and so
        // on.
        if (n > 1)
            target = QDir(dateDir).filePath(base + QStringLiteral("_v") + QString::number(n) + ext);
        out.setFileName(target);
        if (out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        // The open failed although nothing is at the target, so the cause is not a name clash and
        // trying the next name would not help.
        if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink()) {
            throw AppException(QStringLiteral("Failed to copy file from ") + sourcePath + QStringLiteral(" to ") + target
                               + QStringLiteral(": ") + out.errorString());
        }
        if (n > 100000)
            throw AppException(QStringLiteral("Failed to copy file from ") + sourcePath + QStringLiteral(" to ") + target
                               + QStringLiteral(": too many versions"));
    }

    // Only runs after this call created the target, so removing it leaves no partial copy behind.
    auto fail = [&](const QString &why) {
        out.close();
        QFile::remove(target);
        throw AppException(QStringLiteral("Failed to copy file from ") + sourcePath + QStringLiteral(" to ") + target
                           + QStringLiteral(": ") + why);
    };
    if (!source.open(QIODevice::ReadOnly))
        fail(source.errorString());
    QByteArray buffer;
    constexpr qint64 chunk = 1 << 20;
    while (!source.atEnd()) {
        buffer = source.read(chunk);
        // An empty read with no error is not a failure; the loop then ends through atEnd.
        if (buffer.isEmpty() && source.error() != QFileDevice::NoError)
            fail(source.errorString());
        if (out.write(buffer) != buffer.size())
            fail(out.errorString());
    }
    if (!out.flush())
        fail(out.errorString());
    out.close();
    if (!QFileInfo::exists(target))
        fail(QStringLiteral("File copy failed: target file does not exist after copy"));
    return target;
}
