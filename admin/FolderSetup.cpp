#include "FolderSetup.h"

#include "ConnectionStore.h"
#include "DatabaseBackup.h"
#include "Platform.h"
#include "TData1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kova {

FolderSetup::FolderSetup(TData1& data) : m_data(data) {}

bool FolderSetup::prepareDocFolder(QString* error)
{
    const ProgramFolder& folder = m_data.folder();
    if (!QDir().mkpath(folder.path())) {
        *error = QStringLiteral("Impossible de créer le dossier %1.").arg(folder.path());
        return false;
    }
    if (!QFileInfo::exists(folder.docFolder())) {
        if (!QDir().mkpath(folder.docFolder())) {
            *error = QStringLiteral("Impossible de créer le dossier %1.").arg(folder.docFolder());
            return false;
        }
        if (!ConnectionStore::createInitial(folder.storeFile(), m_data.settings().storePassword, error))
            return false;
        report(QStringLiteral("KOVA_DOC : fichier de connexion créé"));
    } else {
        report(QStringLiteral("KOVA_DOC : déjà présent"));
    }
    m_data.platform().setHidden(folder.storeFile(), true);
    m_data.platform().setHidden(folder.docFolder(), true);
    return true;
}

bool FolderSetup::prepareFolders(QString* error)
{
    const ProgramFolder& folder = m_data.folder();
    for (const QString& path : {folder.archiveFolder(), folder.updatesFolder()}) {
        if (!QDir().mkpath(path)) {
            *error = QStringLiteral("Impossible de créer le dossier %1.").arg(path);
            return false;
        }
    }
    report(QStringLiteral("ARCHIVE, Updates : prêts"));
    return true;
}

bool FolderSetup::prepareEmptyDatabase(QString* error)
{
    const ProgramFolder& folder = m_data.folder();
    if (QFileInfo::exists(folder.emptyDatabaseZip())) {
        report(QStringLiteral("ARCHIVE/VIDE.zip : déjà présent"));
        return true;
    }
    // The empty database travels inside the program and is packed here with the
    // archive password of this installation.
    const QString nbk = folder.archiveFolder() + QStringLiteral("VIDE.nbk");
    QFile::remove(nbk);
    if (!QFile::copy(QStringLiteral(":/packed/VIDE.nbk"), nbk)) {
        *error = QStringLiteral("Impossible d'écrire %1.").arg(nbk);
        return false;
    }
    QFile::setPermissions(nbk, QFile::ReadOwner | QFile::WriteOwner);
    Tools tools(m_data.platform(), m_data.settings());
    const ProcessResult packed = tools.pack(folder.emptyDatabaseZip(), nbk);
    QFile::remove(nbk);
    if (!packed.succeeded()) {
        QFile::remove(folder.emptyDatabaseZip());
        *error = Tools::failure(QStringLiteral("Compression de la base vide (7-Zip)"), packed);
        return false;
    }
    report(QStringLiteral("ARCHIVE/VIDE.zip : écrit"));

    DatabaseBackup backup(m_data);
    const BackupOutcome restored = backup.Restore_base_VIDE();
    if (!restored.ok) {
        *error = restored.message;
        return false;
    }
    report(QStringLiteral("KOVA_ZEVIZEDEZ.FDB : prête"));
    return true;
}

bool FolderSetup::registerDatabase(QString* error)
{
    ConnectionStore store;
    if (!store.open(m_data.folder().storeFile(), m_data.settings().storePassword, error))
        return false;
    const QString kind = QStringLiteral("FB");
    const QString base = m_data.folder().databaseFile();
    const QStringList known = store.databases(kind, error);
    if (!known.contains(base)) {
        if (!known.isEmpty() && !store.removeDatabase(kind, known.first(), error))
            return false;
        if (!store.addDatabase(kind, base, error))
            return false;
    }
    report(QStringLiteral("Connexion FB : %1").arg(base));
    return true;
}

bool FolderSetup::prepareAll(QString* error)
{
    return prepareDocFolder(error) && prepareFolders(error) && prepareEmptyDatabase(error)
           && registerDatabase(error);
}

} // namespace kova
