#include "services/vault/local_vault_service.h"

#include "base/app_exception.h"
#include "platform/file_permissions.h"
#include "services/vault/vault_root.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QUuid>

namespace {
QMutex g_sessionRootMutex;
QString g_sessionRoot;

void makePath(const QString &path)
{
    if (QFileInfo(path).isDir())
        return;
    // Every folder the vault creates is private to the user, whatever the umask.
    if (!FilePermissions::makePrivateDir(path))
        throw AppException(QStringLiteral("Cannot create folder: ") + path);
}
} // namespace

LocalVaultService::LocalVaultService(PrefsService prefs) : m_prefs(std::move(prefs))
{
}

void LocalVaultService::setSessionRootDir(const QString &root)
{
    QMutexLocker lock(&g_sessionRootMutex);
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
    for (const char *name : {"_BillingDocs", "_Summaries", "_Exports"})
        makePath(QDir(root).filePath(QLatin1String(name)));
}

QString LocalVaultService::getRootDir() const
{
    const QString root = VaultRoot::path(m_prefs);
    // A chosen folder that exists is used as it is; the session's and the default one are made.
    const std::optional<QString> chosen = m_prefs.getRootDirOverride();
    if (!sessionRootDir().isEmpty() || !chosen || *chosen != root) {
        makePath(root);
        ensureStandardFolders(root);
    }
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
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

QString LocalVaultService::getBillingDocsDir(const QDate &date) const
{
    return subDir(QStringLiteral("_BillingDocs/") + dateFolderName(date));
}

QString LocalVaultService::getSummariesDir() const
{
    return subDir(QStringLiteral("_Summaries"));
}
QString LocalVaultService::getExportsDir() const
{
    return subDir(QStringLiteral("_Exports"));
}
QString LocalVaultService::getRulesDir() const
{
    return subDir(QStringLiteral("_Rules"));
}

QString LocalVaultService::sanitizeFileName(const QString &name)
{
    QString out = name;
    for (QChar &c : out) {
        switch (c.unicode()) {
        case '<':
        case '>':
        case ':':
        case '"':
        case '/':
        case '\\':
        case '|':
        case '?':
        case '*':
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
    const QString name = sanitizeFileName(sourcePath.mid(cut + 1));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? name.left(dot) : name;
    const QString ext = dot >= 0 ? name.mid(dot) : QString();

    if (!QFileInfo(sourcePath).isFile())
        throw AppException(QStringLiteral("Source file does not exist: ") + sourcePath);
    makePath(dateDir);

    // The bytes go to a hidden partial file first and get their real name only when complete, so
    // a copy cut short (a kill, a full disk) never shows up as a document. The pid in the name
    // lets the vault check tell a partial file of a live import from a dead one's.
    const QString partial = QDir(dateDir).filePath(partialPrefix() + QString::number(QCoreApplication::applicationPid())
        + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(12));
    QString target = QDir(dateDir).filePath(name);
    QFile source(sourcePath);
    QFile out(partial);
    auto fail = [&](const QString &why) {
        out.close();
        QFile::remove(partial);
        throw AppException(QStringLiteral("Failed to copy file from ") + sourcePath + QStringLiteral(" to ") + target
            + QStringLiteral(": ") + why);
    };
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        fail(out.errorString());
    FilePermissions::restrictFile(partial);
    if (!source.open(QIODevice::ReadOnly))
        fail(source.errorString());
    QByteArray buffer;
    constexpr qint64 chunk = 1 << 20;
    while (!source.atEnd()) {
        buffer = source.read(chunk);
        if (buffer.isEmpty() && source.error() != QFileDevice::NoError)
            fail(source.errorString());
        if (out.write(buffer) != buffer.size())
            fail(out.errorString());
    }
    if (!out.flush())
        fail(out.errorString());
    out.close();

    // Choosing the free name and taking it are one step (a rename that never replaces), so two
    // concurrent copies can never pick the same target and nothing is ever written over.
    for (int n = 1;; ++n) {
        if (n > 1)
            target = QDir(dateDir).filePath(base + QStringLiteral("_v") + QString::number(n) + ext);
        if (FilePermissions::renameNoReplace(partial, target))
            break;
        if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
            fail(QStringLiteral("cannot rename the copy into place"));
        if (n > 100000)
            fail(QStringLiteral("too many versions"));
    }
    if (!QFileInfo::exists(target))
        fail(QStringLiteral("File copy failed: target file does not exist after copy"));
    return target;
}
