/*
 * Manages the rule files in a folder obtained from a callable, which either looks the folder up in
 * the vault or, when built by forDirectory, returns a fixed folder. addFile checks the source,
 * copies it in under its own name and reads the copy with the loader's own readers; if that
 * reading fails, it removes the copy and its index. removeFile takes a bare name and deletes the
 * file and its index, and list hands the folder to RulesLoader.
 */
#include "services/audit/rule_files_service.h"

#include "base/app_exception.h"
#include "services/audit/code_pair_edit_index.h"
#include "services/audit/code_pair_edit_reader.h"
#include "services/audit/rule_file_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

RuleFilesService::RuleFilesService(LocalVaultService vault)
    : m_rulesDir([vault = std::move(vault)] { return vault.getRulesDir(); })
{
}

RuleFilesService::RuleFilesService(std::function<QString()> rulesDir) : m_rulesDir(std::move(rulesDir))
{
}

RuleFilesService RuleFilesService::forDirectory(const QString &dir)
{
    return RuleFilesService(std::function<QString()>([dir] { return dir; }));
}

RulesLoader::LoadResult RuleFilesService::list() const
{
    return RulesLoader::forDirectory(m_rulesDir()).loadRulesWithErrorsSync();
}

bool RuleFilesService::hasRuleFileExtension(const QString &name)
{
    // Matched case-insensitively, so "EDITS.ZIP" qualifies.
    for (const char *ext : {".csv", ".json", ".txt", ".zip"})
        if (name.endsWith(QLatin1String(ext), Qt::CaseInsensitive))
            return true;
    return false;
}

RuleFileInfo RuleFilesService::addFile(const QString &sourcePath) const
{
    const QFileInfo source(sourcePath);
    const QString name = source.fileName();
    if (!hasRuleFileExtension(name))
        throw AppException(name + QStringLiteral(" is not a rule file (rule files end in .csv, .json, .txt or .zip)"));
    // Checked before copying, so a folder, device or oversized file never reaches the rules
    // folder.
    RuleFileReader::checkFile(sourcePath);
    const QString dir = m_rulesDir();
    const QString target = QDir(dir).filePath(name);
    // Never overwrites: a same-named file already there is an error, and the existing file is left
    // alone.
    if (QFileInfo::exists(target))
        throw AppException(QStringLiteral("A file named ") + name + QStringLiteral(" is already in the rules folder"));
    if (!QFile::copy(sourcePath, target))
        throw AppException(QStringLiteral("Cannot copy ") + name + QStringLiteral(" into the rules folder"));
    // Read where it now lives, so that an edit file's index is built once, for the copy.
    RuleFileInfo info;
    info.name = name;
    try {
        const bool csv = name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
        const bool json = name.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
        if (csv || json) {
            std::vector<Rule> rules;
            csv ? RuleFileReader::readCsvFile(target, rules) : RuleFileReader::readJsonFile(target, rules);
            if (rules.empty())
                throw AppException(QStringLiteral("No rules found in ") + name);
            info.kind = csv ? QStringLiteral("CSV rules") : QStringLiteral("JSON rules");
            info.rows = qint64(rules.size());
        } else {
            // A .txt file must pass the code-pair sniff first, while a .zip goes straight to the
            // edit loader.
            if (name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)
                && !RulesLoader::looksLikeCodePairEdits(target))
                throw AppException(name + QStringLiteral(" is not a code-pair edit file"));
            const auto table = RulesLoader::loadCodePairEdits(target);
            info.kind = QStringLiteral("Code-pair edits");
            info.rows = qint64(table->size());
            info.firstEffective = table->firstEffective();
            info.lastEffective = table->lastEffective();
        }
    } catch (const AppException &) {
        // Only AppException triggers this cleanup: the copy and any index built for it are removed
        // before the error goes on.
        QFile::remove(target);
        CodePairEditIndex::remove(target);
        throw;
    }
    return info;
}

void RuleFilesService::removeFile(const QString &name) const
{
    // Names only: nothing outside the rules folder can be reached through here.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name == QLatin1String("..") || name == QLatin1String("."))
        throw AppException(QStringLiteral("Not a file name: ") + name);
    const QString path = QDir(m_rulesDir()).filePath(name);
    // exists() follows links, so a dangling link would look absent; the isSymLink test lets such a
    // link still be removed.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        throw AppException(name + QStringLiteral(" is not in the rules folder"));
    if (!QFile::remove(path))
        throw AppException(QStringLiteral("Cannot remove ") + name);
    CodePairEditIndex::remove(path);
}

QString RuleFilesService::describe(const RuleFileInfo &info)
{
    if (!info.error.isEmpty())
        return QStringLiteral("Could not be read: ") + info.error;
    // A fixed English locale groups digits with commas whatever the user's locale: 2000000 rows
    // reads "2,000,000 rows", and exactly one reads "1 row".
    const QLocale c(QLocale::English, QLocale::UnitedStates);
    QString text = info.kind + QStringLiteral(" · ") + c.toString(info.rows)
        + (info.rows == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"));
    // A first effective date of zero means no range, so only files that carry one show the
    // effective span.
    if (info.firstEffective != 0)
        text += QStringLiteral(" · effective ") + CodePairEditTable::dateText(info.firstEffective)
            + QStringLiteral(" to ") + CodePairEditTable::dateText(info.lastEffective);
    return text;
}
