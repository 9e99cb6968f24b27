#include "platform/ServerShare.h"

#include <QFile>
#include <QMutex>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libsmbclient.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// Creating and freeing libsmbclient contexts touches its global state.
QMutex& contextMutex()
{
    static QMutex mutex;
    return mutex;
}

QString reasonOf(int code)
{
    switch (code) {
    case ENOENT:
        return u"introuvable"_s;
    case EEXIST:
        return u"existe déjà"_s;
    case EACCES:
    case EPERM:
        return u"accès refusé (compte ou mot de passe du partage)"_s;
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ECONNREFUSED:
        return u"le serveur ne répond pas"_s;
    case ENOSPC:
        return u"plus de place sur le serveur"_s;
    default:
        return QString::fromLocal8Bit(std::strerror(code));
    }
}

class SmbShare : public ServerShare
{
public:
    SmbShare(ShareLogin login, int timeoutMs) : m_login(std::move(login))
    {
        const QMutexLocker lock(&contextMutex());
        m_context = smbc_new_context();
        if (!m_context)
            return;
        smbc_setDebug(m_context, 0);
        smbc_setOptionUserData(m_context, this);
        smbc_setFunctionAuthDataWithContext(m_context, &SmbShare::authenticate);
        smbc_setOptionNoAutoAnonymousLogin(m_context, true);
        smbc_setOptionSmbEncryptionLevel(m_context, SMBC_ENCRYPTLEVEL_REQUIRE);
        smbc_setOptionProtocols(m_context, "SMB3", "SMB3");
        smbc_setTimeout(m_context, timeoutMs);
        if (!smbc_init_context(m_context)) {
            smbc_free_context(m_context, 1);
            m_context = nullptr;
        }
    }

    ~SmbShare() override
    {
        if (!m_context)
            return;
        const QMutexLocker lock(&contextMutex());
        smbc_free_context(m_context, 1);
    }

    QString displayPath(const QString& path) const override
    {
        return u"//%1/%2/%3"_s.arg(m_login.server, m_login.share, path);
    }

    bool list(const QString& folder, QList<ShareEntry>* entries, QString* error) override
    {
        if (!ready(error))
            return false;
        SMBCFILE* dir = smbc_getFunctionOpendir(m_context)(m_context, url(folder).constData());
        if (!dir)
            return failed(folder, error);
        entries->clear();
        while (const smbc_dirent* entry = smbc_getFunctionReaddir(m_context)(m_context, dir)) {
            // `name` is declared as a one-character array: read it up to its end.
            const QString name = QString::fromUtf8(static_cast<const char*>(entry->name));
            if (name == u"." || name == u".." ||
                (entry->smbc_type != SMBC_FILE && entry->smbc_type != SMBC_DIR))
                continue;
            ShareEntry found{name, entry->smbc_type == SMBC_DIR, 0, {}};
            QString ignored;
            stat(joined(folder, name), &found, &ignored);
            entries->append(found);
        }
        smbc_getFunctionClosedir(m_context)(m_context, dir);
        return true;
    }

    bool stat(const QString& path, ShareEntry* entry, QString* error) override
    {
        error->clear();
        if (!ready(error))
            return false;
        struct stat st = {};
        if (smbc_getFunctionStat(m_context)(m_context, url(path).constData(), &st) < 0) {
            if (errno != ENOENT)
                failed(path, error);
            return false;
        }
        entry->name = path.mid(path.lastIndexOf(u'/') + 1);
        entry->isFolder = S_ISDIR(st.st_mode);
        entry->size = st.st_size;
        entry->modified = QDateTime::fromSecsSinceEpoch(st.st_mtime, Qt::UTC);
        return true;
    }

    bool download(const QString& path, const QString& localFile, QString* error) override
    {
        if (!ready(error))
            return false;
        SMBCFILE* file = smbc_getFunctionOpen(m_context)(m_context, url(path).constData(), O_RDONLY, 0);
        if (!file)
            return failed(path, error);
        QFile target(localFile);
        bool ok = target.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                  target.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QByteArray buffer(1 << 16, Qt::Uninitialized);
        while (ok) {
            const ssize_t got =
                smbc_getFunctionRead(m_context)(m_context, file, buffer.data(), buffer.size());
            if (got < 0) {
                failed(path, error);
                ok = false;
            } else if (got == 0) {
                break;
            } else if (target.write(buffer.constData(), got) != got) {
                *error = u"Écriture de %1 impossible : %2"_s.arg(localFile, target.errorString());
                ok = false;
            }
        }
        smbc_getFunctionClose(m_context)(m_context, file);
        if (ok && !target.flush())
            ok = false;
        target.close();
        if (!ok) {
            if (error->isEmpty())
                *error = u"Écriture de %1 impossible : %2"_s.arg(localFile, target.errorString());
            QFile::remove(localFile);
        }
        return ok;
    }

    bool upload(const QString& localFile, const QString& path, QString* error) override
    {
        if (!ready(error))
            return false;
        QFile source(localFile);
        if (!source.open(QIODevice::ReadOnly)) {
            *error = u"Lecture de %1 impossible : %2"_s.arg(localFile, source.errorString());
            return false;
        }
        const QString partial = partialSharePath(path);
        smbc_getFunctionUnlink(m_context)(m_context, url(partial).constData());
        SMBCFILE* file = smbc_getFunctionCreat(m_context)(m_context, url(partial).constData(), 0664);
        if (!file)
            return failed(partial, error);
        bool ok = true;
        while (ok && !source.atEnd()) {
            const QByteArray block = source.read(1 << 16);
            if (block.isEmpty() || smbc_getFunctionWrite(m_context)(m_context, file, block.constData(),
                                                                    block.size()) != block.size())
                ok = failed(partial, error);
        }
        if (smbc_getFunctionClose(m_context)(m_context, file) < 0 && ok)
            ok = failed(partial, error);
        // The rename of libsmbclient replaces an existing file: the name is checked just before.
        ShareEntry existing;
        QString statError;
        if (ok && (stat(path, &existing, &statError) || !statError.isEmpty())) {
            *error = statError.isEmpty() ? u"%1 existe déjà : il n'est pas remplacé."_s.arg(displayPath(path))
                                         : statError;
            ok = false;
        }
        if (ok && smbc_getFunctionRename(m_context)(m_context, url(partial).constData(), m_context,
                                                    url(path).constData()) < 0)
            ok = failed(path, error);
        if (!ok)
            smbc_getFunctionUnlink(m_context)(m_context, url(partial).constData());
        return ok;
    }

    bool remove(const QString& path, QString* error) override
    {
        if (!ready(error))
            return false;
        return smbc_getFunctionUnlink(m_context)(m_context, url(path).constData()) == 0 ||
               failed(path, error);
    }

    bool makeFolder(const QString& path, QString* error) override
    {
        if (!ready(error))
            return false;
        ShareEntry existing;
        if (stat(path, &existing, error))
            return existing.isFolder || failed(path, error, ENOTDIR);
        if (!error->isEmpty())
            return false;
        return smbc_getFunctionMkdir(m_context)(m_context, url(path).constData(), 02775) == 0 ||
               failed(path, error);
    }

private:
    static void authenticate(SMBCCTX* context, const char*, const char*, char* workgroup, int workgroupLength,
                             char* user, int userLength, char* password, int passwordLength)
    {
        const auto* self = static_cast<const SmbShare*>(smbc_getOptionUserData(context));
        auto copy = [](char* to, int length, const QString& value) {
            const QByteArray bytes = value.toUtf8();
            if (length > 0)
                qstrncpy(to, bytes.constData(), size_t(length));
        };
        copy(workgroup, workgroupLength, u"WORKGROUP"_s);
        copy(user, userLength, self->m_login.account);
        copy(password, passwordLength, self->m_login.password);
    }

    static QString joined(const QString& folder, const QString& name)
    {
        return folder.isEmpty() || folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
    }

    QByteArray url(const QString& path) const
    {
        return "smb://" + QUrl::toPercentEncoding(m_login.server) + '/' +
               QUrl::toPercentEncoding(m_login.share) + '/' + QUrl::toPercentEncoding(path, "/");
    }

    bool ready(QString* error) const
    {
        if (m_context)
            return true;
        *error = u"Le client SMB n'a pas pu être préparé sur ce poste."_s;
        return false;
    }

    bool failed(const QString& path, QString* error, int code = 0) const
    {
        *error = u"Partage %1 : %2."_s.arg(displayPath(path), reasonOf(code ? code : errno));
        return false;
    }

    ShareLogin m_login;
    SMBCCTX* m_context = nullptr;
};

} // namespace

std::unique_ptr<ServerShare> openSmbShare(const ShareLogin& login, int timeoutMs)
{
    return std::make_unique<SmbShare>(login, timeoutMs);
}

} // namespace kova
