#include "admin/FolderSetup.h"

#include "admin/DatabaseBackup.h"
#include "admin/WorkFolder.h"
#include "data/ConnectionStore.h"
#include "data/TData1.h"
#include "platform/Platform.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

QAtomicInt checkCounter;

// Tables without which a database file is not one of the program's (tables added by
// later schema updates are created on connection and are not required here).
const QStringList CoreTables{u"EFFECTIF"_s, u"IDENTITE"_s,    u"POINTAGE"_s,         u"POINTEUS"_s,
                             u"TIMING"_s,   u"UTILISATEUR"_s, u"UTILISATEUR_TACHE"_s};

} // namespace

FolderSetup::FolderSetup(TData1& data) : m_data(data) {}

bool FolderSetup::prepareDocFolder(QString* error)
{
    const ProgramFolder& folder = m_data.folder();
    if (!QDir().mkpath(folder.path())) {
        *error = u"Impossible de créer le dossier %1."_s.arg(folder.path());
        return false;
    }
    if (!QFileInfo::exists(folder.docFolder())) {
        if (!QDir().mkpath(folder.docFolder())) {
            *error = u"Impossible de créer le dossier %1."_s.arg(folder.docFolder());
            return false;
        }
        if (!ConnectionStore::createInitial(folder.storeFile(), m_data.settings().storePassword, error))
            return false;
        report(u"KOVA_DOC : fichier de connexion créé"_s);
    } else {
        report(u"KOVA_DOC : déjà présent"_s);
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
            *error = u"Impossible de créer le dossier %1."_s.arg(path);
            return false;
        }
    }
    report(u"ARCHIVE, Updates : prêts"_s);
    removedLeftovers = removeBackupLeftovers(folder);
    for (const QString& path : removedLeftovers)
        report(leftoverLine(path));
    return true;
}

bool FolderSetup::packEmptyDatabase(QString* error)
{
    // The empty database travels inside the program and is packed here with the
    // archive password of this installation, in a private folder until complete.
    const ProgramFolder& folder = m_data.folder();
    WorkFolder work;
    if (!work.create(folder.archiveFolder(), error))
        return false;
    const QString nbk = work.filePath(u"VIDE.nbk"_s);
    const QString packing = work.filePath(u"VIDE.zip"_s);
    if (!QFile::copy(u":/packed/VIDE.nbk"_s, nbk)) {
        *error = u"Impossible d'écrire %1."_s.arg(nbk);
        return false;
    }
    QFile::setPermissions(nbk, QFile::ReadOwner | QFile::WriteOwner);
    Tools tools(m_data.platform(), m_data.settings());
    QString packError;
    if (!work.createPrivateFile(packing, &packError) || !tools.pack(packing, nbk, &packError)) {
        *error = u"Compression de la base vide : %1"_s.arg(packError);
        return false;
    }
    if (!publishWithoutReplacing(packing, folder.emptyDatabaseZip(), error))
        return false;
    report(u"ARCHIVE/VIDE.zip : écrit"_s);
    return true;
}

bool FolderSetup::prepareEmptyDatabase(QString* error, std::future<QString>* check)
{
    const ProgramFolder& folder = m_data.folder();
    if (QFileInfo::exists(folder.emptyDatabaseZip()))
        report(u"ARCHIVE/VIDE.zip : déjà présent"_s);
    else if (!packEmptyDatabase(error))
        return false;

    // A file already there is checked and never replaced: it may be the company's data.
    const QString database = folder.databaseFile();
    if (QFileInfo::exists(database) && check) {
        *check = std::async(std::launch::async, [database, settings = m_data.settings()] {
            return databaseProblem(database, settings);
        });
        return true;
    }
    if (QFileInfo::exists(database)) {
        if (!checkDatabase(database, error))
            return false;
        report(checkedDatabaseReport());
        return true;
    }
    DatabaseBackup backup(m_data);
    const BackupOutcome restored = backup.Restore_base_VIDE();
    if (!restored.ok) {
        *error = restored.message;
        return false;
    }
    report(u"KOVA_ZEVIZEDEZ.FDB : prête"_s);
    return true;
}

bool FolderSetup::checkDatabase(const QString& file, QString* error)
{
    *error = databaseProblem(file, m_data.settings());
    return error->isEmpty();
}

QString FolderSetup::checkedDatabaseReport()
{
    return u"KOVA_ZEVIZEDEZ.FDB : présente et vérifiée"_s;
}

QString FolderSetup::databaseProblem(const QString& file, const Settings& settings)
{
    const QString name = QFileInfo(file).fileName();
    const QString advice = u" Le fichier %1 est laissé tel quel : restaurez une archive ou "
                           "déplacez-le pour repartir d'une base vide."_s.arg(file);
    const QString connection = u"FolderSetup_check_%1"_s.arg(checkCounter.fetchAndAddRelaxed(1));
    QStringList missing;
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QIBASE"_s, connection);
        db.setHostName(u"127.0.0.1"_s);
        db.setPort(3050);
        db.setDatabaseName(file);
        db.setUserName(settings.firebirdUser);
        db.setPassword(settings.firebirdPassword);
        if (!db.open()) {
            failure = u"%1 : la base ne s'ouvre pas (%2)."_s.arg(name, db.lastError().text().trimmed());
        } else {
            QSqlQuery query(db);
            QStringList present;
            if (!query.exec(u"SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s)) {
                failure = u"%1 : lecture impossible (%2)."_s.arg(name, query.lastError().text().trimmed());
            }
            while (query.next())
                present << query.value(0).toString().toUpper();
            for (const QString& table : CoreTables) {
                if (failure.isEmpty() && !present.contains(table))
                    missing << table;
            }
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (failure.isEmpty() && !missing.isEmpty())
        failure =
            u"%1 n'est pas une base du programme (tables absentes : %2)."_s.arg(name, missing.join(u", "_s));
    return failure.isEmpty() ? QString() : failure + advice;
}

bool FolderSetup::registerDatabase(QString* error)
{
    ConnectionStore store;
    if (!store.open(m_data.folder().storeFile(), m_data.settings().storePassword, error))
        return false;
    const QString kind = u"FB"_s;
    const QString base = m_data.folder().databaseFile();
    const QStringList known = store.databases(kind, error);
    if (!known.contains(base)) {
        if (!known.isEmpty() && !store.removeDatabase(kind, known.first(), error))
            return false;
        if (!store.addDatabase(kind, base, error))
            return false;
    }
    report(u"Connexion FB : %1"_s.arg(base));
    return true;
}

bool FolderSetup::prepareAll(QString* error)
{
    return prepareDocFolder(error) && prepareFolders(error) && prepareEmptyDatabase(error) &&
           registerDatabase(error);
}

bool makeFolderLike(const QString& path, const QString& model, QString* error)
{
    struct stat like
    {
    };
    if (::stat(QFile::encodeName(model).constData(), &like) != 0) {
        *error = u"Dossier %1 illisible (%2)."_s.arg(model, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    QStringList missing;
    for (QString folder = QDir(path).absolutePath(); !QFileInfo::exists(folder);
         folder = QFileInfo(folder).absolutePath())
        missing.prepend(folder);
    for (const QString& folder : missing) {
        const QByteArray name = QFile::encodeName(folder);
        if (::mkdir(name.constData(), 0700) != 0 || ::chown(name.constData(), uid_t(-1), like.st_gid) != 0 ||
            ::chmod(name.constData(), like.st_mode & 07777) != 0) {
            *error = u"Impossible de créer le dossier %1 pour le serveur de bases (%2)."_s.arg(
                folder, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    return true;
}

} // namespace kova
