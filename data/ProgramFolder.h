#pragma once

#include <QDir>
#include <QString>

namespace kova {

// The program folder and the names the program keeps in it.
class ProgramFolder
{
public:
    explicit ProgramFolder(const QString& path) : m_path(QDir(path).absolutePath() + u'/') {}

    const QString& path() const { return m_path; } // with a trailing separator
    QString docFolder() const { return m_path + QStringLiteral("KOVA_DOC"); }
    QString storeFile() const { return docFolder() + QStringLiteral("/Connection.Kova"); }
    QString archiveFolder() const { return m_path + QStringLiteral("ARCHIVE/"); }
    QString updatesFolder() const { return m_path + QStringLiteral("Updates"); }
    QString emptyDatabaseZip() const { return archiveFolder() + QStringLiteral("VIDE.zip"); }
    QString databaseFile() const { return m_path + QStringLiteral("KOVA_ZEVIZEDEZ.FDB"); }

private:
    QString m_path;
};

} // namespace kova
