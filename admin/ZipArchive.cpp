#include "admin/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <cstring>

using namespace Qt::StringLiterals;

namespace kova::zip {

namespace {

constexpr zip_uint64_t Chunk = 1 << 20;

// The password as libzip takes it, wiped when no longer needed.
class Key
{
public:
    explicit Key(const QString& password) : m_bytes(password.toUtf8()) {}
    ~Key()
    {
        volatile char* p = m_bytes.data();
        for (qsizetype i = 0; i < m_bytes.size(); ++i)
            p[i] = 0;
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    const char* data() const { return m_bytes.constData(); }

private:
    QByteArray m_bytes;
};

QString describe(int code)
{
    switch (code) {
    case ZIP_ER_WRONGPASSWD:
        return u"mot de passe de l'archive incorrect : elle n'est pas chiffrée avec le mot de passe "
               "des archives de cette installation"_s;
    case ZIP_ER_NOPASSWD:
        return u"l'archive demande un mot de passe"_s;
    case ZIP_ER_NOZIP:
        return u"ce fichier n'est pas une archive zip"_s;
    case ZIP_ER_CRC:
    case ZIP_ER_INCONS:
        return u"archive endommagée"_s;
    case ZIP_ER_NOENT:
        return u"fichier introuvable"_s;
    case ZIP_ER_ENCRNOTSUPP:
        return u"chiffrement non pris en charge"_s;
    default: {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
        zip_error_fini(&error);
        return text;
    }
    }
}

QString describe(zip_error_t* error)
{
    const int code = zip_error_code_zip(error);
    if (zip_error_system_type(error) == ZIP_ET_SYS)
        return u"%1 (%2)"_s.arg(describe(code),
                                QString::fromLocal8Bit(strerror(zip_error_code_system(error))));
    return describe(code);
}

bool fail(QString* error, const QString& zipFile, const QString& reason)
{
    if (error)
        *error = u"%1 : %2"_s.arg(QFileInfo(zipFile).fileName(), reason);
    return false;
}

void reportProgress(zip_t*, double done, void* state)
{
    (*static_cast<const Progress*>(state))(done);
}

zip_t* openArchive(const QString& zipFile, int flags, QString* error)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(zipFile).constData(), flags, &code);
    if (!archive)
        fail(error, zipFile, describe(code));
    return archive;
}

// Writes entry `index` to a new file `target` (owner-only), removed again on any failure.
bool extractIndex(zip_t* archive, zip_uint64_t index, const QString& zipFile, const QString& target,
                  const Key& key, QString* error, const Progress& progress)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    const bool known = zip_stat_index(archive, index, 0, &stat) == 0;
    const zip_uint64_t size = known && (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
    // AES entries in the AE-2 form (7-Zip's) store no CRC; libzip 1.7 still compares the
    // data with the stored 0 and reports a CRC error once everything has been read.
    const bool aes = known && (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
                     (stat.encryption_method == ZIP_EM_AES_128 || stat.encryption_method == ZIP_EM_AES_192 ||
                      stat.encryption_method == ZIP_EM_AES_256);
    const bool withoutCrc =
        aes && (stat.valid & ZIP_STAT_CRC) && stat.crc == 0 && (stat.valid & ZIP_STAT_SIZE);
    zip_file_t* entry = zip_fopen_index_encrypted(archive, index, 0, key.data());
    if (!entry)
        return fail(error, zipFile, describe(zip_get_error(archive)));

    QFile::remove(target);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        zip_fclose(entry);
        return fail(error, zipFile, u"impossible d'écrire %1 (%2)"_s.arg(target, out.errorString()));
    }
    QByteArray buffer(Chunk, Qt::Uninitialized);
    zip_uint64_t done = 0;
    QString failure;
    for (;;) {
        const zip_int64_t read = zip_fread(entry, buffer.data(), Chunk);
        if (read < 0) {
            if (!(withoutCrc && done == size && zip_error_code_zip(zip_file_get_error(entry)) == ZIP_ER_CRC))
                failure = describe(zip_file_get_error(entry));
            break;
        }
        if (read == 0)
            break;
        if (out.write(buffer.constData(), read) != read) {
            failure = u"impossible d'écrire %1 (%2)"_s.arg(target, out.errorString());
            break;
        }
        done += zip_uint64_t(read);
        if (progress && size > 0)
            progress(double(done) / double(size));
    }
    const int closed = zip_fclose(entry);
    if (failure.isEmpty() && closed != 0 && !(withoutCrc && done == size && closed == ZIP_ER_CRC))
        failure = describe(closed);
    if (failure.isEmpty() && !out.flush())
        failure = u"impossible d'écrire %1 (%2)"_s.arg(target, out.errorString());
    out.close();
    if (!failure.isEmpty()) {
        QFile::remove(target);
        return fail(error, zipFile, failure);
    }
    return true;
}

bool isEncrypted(zip_t* archive, zip_uint64_t index)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    return zip_stat_index(archive, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
           stat.encryption_method != ZIP_EM_NONE;
}

// The path under `folder` of a stored entry name; empty when the name would leave it.
QString safeTarget(const QString& folder, const QString& stored)
{
    QString name = stored;
    name.replace(u'\\', u'/');
    if (name.isEmpty() || name.startsWith(u'/'))
        return {};
    for (const QString& part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".." || part == u"." || part.contains(u':'))
            return {};
        for (const QChar c : part) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                return {};
        }
    }
    const QString root = QDir::cleanPath(folder);
    const QString path = QDir::cleanPath(root + u'/' + name);
    return path.startsWith(root + u'/') ? path : QString();
}

} // namespace

bool canEncrypt()
{
    return zip_encryption_method_supported(ZIP_EM_AES_256, 1) != 0;
}

bool packFile(const QString& zipFile, const QString& file, const QString& password, QString* error,
              const Progress& progress)
{
    return packFileAs(zipFile, file, QFileInfo(file).fileName(), password, error, progress);
}

bool packFileAs(const QString& zipFile, const QString& file, const QString& entry, const QString& password,
                QString* error, const Progress& progress)
{
    if (!canEncrypt())
        return fail(error, zipFile, describe(ZIP_ER_ENCRNOTSUPP));
    if (!QFileInfo(file).isFile())
        return fail(error, zipFile, u"%1 introuvable"_s.arg(file));
    // An empty file is a new archive that keeps the file's mode (libzip gives its temporary
    // file the mode of the file it replaces).
    const QFileInfo existing(zipFile);
    const bool empty = existing.isFile() && existing.size() == 0;
    zip_t* archive = openArchive(zipFile, empty ? ZIP_CREATE | ZIP_TRUNCATE : ZIP_CREATE, error);
    if (!archive)
        return false;
    auto abandon = [&](const QString& reason) {
        fail(error, zipFile, reason);
        zip_discard(archive);
        return false;
    };
    zip_source_t* source = zip_source_file(archive, QFile::encodeName(file).constData(), 0, -1);
    if (!source)
        return abandon(describe(zip_get_error(archive)));
    const zip_int64_t index =
        zip_file_add(archive, entry.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return abandon(describe(zip_get_error(archive)));
    }
    const Key key(password);
    if (zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, key.data()) != 0)
        return abandon(describe(zip_get_error(archive)));
    if (progress)
        zip_register_progress_callback_with_state(archive, 0.01, reportProgress, nullptr,
                                                  const_cast<Progress*>(&progress));
    // The entries are compressed, encrypted and written here.
    if (zip_close(archive) != 0)
        return abandon(describe(zip_get_error(archive)));
    return true;
}

bool extractEntry(const QString& zipFile, const QString& entry, const QString& target,
                  const QString& password, QString* error, const Progress& progress)
{
    zip_t* archive = openArchive(zipFile, ZIP_RDONLY, error);
    if (!archive)
        return false;
    const zip_int64_t index = zip_name_locate(archive, entry.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
    bool ok = false;
    if (index < 0) {
        fail(error, zipFile, u"l'archive ne contient pas %1"_s.arg(entry));
    } else if (!isEncrypted(archive, zip_uint64_t(index))) {
        fail(error, zipFile,
             u"archive refusée : elle n'est pas chiffrée avec le mot de passe des archives de cette "
             "installation (%1 n'est pas chiffré)"_s.arg(entry));
    } else {
        const Key key(password);
        ok = extractIndex(archive, zip_uint64_t(index), zipFile, target, key, error, progress);
    }
    zip_discard(archive);
    return ok;
}

bool extractAll(const QString& zipFile, const QString& folder, const QString& password, QString* error)
{
    zip_t* archive = openArchive(zipFile, ZIP_RDONLY, error);
    if (!archive)
        return false;
    const Key key(password);
    const QString root = QFileInfo(folder).canonicalFilePath();
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    bool ok = !root.isEmpty() || fail(error, zipFile, u"dossier %1 introuvable"_s.arg(folder));
    for (zip_int64_t i = 0; ok && i < count; ++i) {
        const char* stored = zip_get_name(archive, zip_uint64_t(i), 0);
        const QString name = stored ? QString::fromUtf8(stored) : QString();
        const QString target = safeTarget(root, name);
        if (target.isEmpty()) {
            ok = fail(error, zipFile, u"nom refusé dans l'archive : %1"_s.arg(name));
            break;
        }
        const bool isFolder = name.endsWith(u'/') || name.endsWith(u'\\');
        const QString parent = isFolder ? target : QFileInfo(target).absolutePath();
        // An existing link inside the folder must not lead the extraction elsewhere.
        if (!QDir().mkpath(parent) ||
            !(QFileInfo(parent).canonicalFilePath() + u'/').startsWith(root + u'/')) {
            ok = fail(error, zipFile, u"impossible de créer le dossier %1"_s.arg(parent));
            break;
        }
        if (!isFolder)
            ok = extractIndex(archive, zip_uint64_t(i), zipFile, target, key, error, {});
    }
    zip_discard(archive);
    return ok;
}

} // namespace kova::zip
