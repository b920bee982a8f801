#pragma once

#include "services/security/recovery_code.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

/// The vault made by schema version 4 in tests/data/vault_v4 (4 bills, one of them a batch
/// document, 2 EOBs, 6 findings; absolute document paths under kMadeAt).
namespace VaultV4Fixture {

/// The test key of its database, as its recovery code.
inline const QString kRecoveryCode
    = QStringLiteral("167D-9X0T-Y2Z2-JG5K-ES87-7QS3-3J28-TVH3-ZV06-KMKC-FV3F-QFM7-DPFK-MB64");
/// Where it was made: its stored paths begin with this.
inline const QString kMadeAt = QStringLiteral("/tmp/tallywick-v4-fixture/vault");

inline QString key()
{
    return RecoveryCode::toKey(kRecoveryCode);
}

/// Copies the vault to `root` (created), private to the user as the program keeps it. False
/// when a file could not be copied.
inline bool copyTo(const QString &root)
{
    const QString from = QStringLiteral(TALLYWICK_TEST_FIXTURES "/vault_v4");
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = QDir(from).relativeFilePath(file);
        if (relative == QLatin1String("README.md"))
            continue;
        const QString target = QDir(root).filePath(relative);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target))
            return false;
        QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return true;
}

} // namespace VaultV4Fixture
