/*
 * Gives each test a private Firebird database by copying an empty one that gbak restored earlier
 * in the same program. The first TestDatabase triggers that restore, and later ones only copy the
 * resulting file. Folder and file rights matter throughout, because the server process, and not
 * the test, opens the databases. Failures end up in an error text, except for unreadable settings,
 * which abort the program.
 */
#include "tests/support/TestDatabase.h"

#include "admin/Tools.h"
#include "platform/PosixPlatform.h"

#include <QFile>
#include <QtTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kova::test {

Settings machineSettings()
{
    QString error;
    const auto settings = Settings::load(Settings::defaultPath(), &error);
    if (!settings)
        qFatal("%s", qPrintable(error));
    return *settings;
}

bool openToDatabaseServer(const QString& folder)
{
    const struct group* server = ::getgrnam("firebird");
    if (!server)
        return true;
    const QByteArray path = QFile::encodeName(folder);
    // The uid of -1 leaves the owner alone. Mode 02770 gives owner and group full access and
    // others none; its setgid bit makes new files inherit the folder's group.
    return ::chown(path.constData(), uid_t(-1), server->gr_gid) == 0 && ::chmod(path.constData(), 02770) == 0;
}

namespace {

// The empty database, restored once per test program. A test database is a copy of its
// file, which the server has closed once gbak is done: a copy takes milliseconds where a
// restore takes half a second.
class RestoredEmptyDatabase
{
public:
    explicit RestoredEmptyDatabase(const Settings& settings)
    {
        // The server itself creates the restored file here, so the folder must be open to it
        // before gbak runs.
        if (!openToDatabaseServer(m_dir.path())) {
            m_error = u"the folder cannot be opened to the Firebird server's group"_s;
            return;
        }
        const QString nbk = m_dir.filePath(u"VIDE.nbk"_s);
        if (!QFile::copy(u":/packed/VIDE.nbk"_s, nbk)) {
            m_error = u"the packed empty database is missing"_s;
            return;
        }
        PosixPlatform platform;
        Tools tools(platform, settings);
        const QString file = m_dir.filePath(u"KOVA_ZEVIZEDEZ.FDB"_s);
        const ProcessResult restored = tools.gbakRestore(tools.findGbak(), nbk, u"127.0.0.1/3050:"_s + file);
        // The backup is no longer needed once gbak has ended, whether or not the restore
        // succeeded.
        QFile::remove(nbk);
        // `m_file` is set on success only, so an empty file() is how TestDatabase recognises a
        // failed restore.
        if (restored.succeeded())
            m_file = file;
        else
            m_error = Tools::failure(u"gbak"_s, restored);
    }
    QString file() const { return m_file; }
    QString error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    QString m_file;
    QString m_error;
};

} // namespace

TestDatabase::TestDatabase() : m_settings(machineSettings())
{
    if (!openToDatabaseServer(m_dir.path())) {
        m_error = u"the folder cannot be opened to the Firebird server's group"_s;
        return;
    }
    // Being static, this is built once, with the settings of the first TestDatabase. A failed
    // restore is not tried again: later instances report the same error.
    static const RestoredEmptyDatabase empty(m_settings);
    if (empty.file().isEmpty()) {
        m_error = empty.error();
        return;
    }
    // The server opens the copy through the folder's group.
    m_valid = QFile::copy(empty.file(), file()) &&
              QFile::setPermissions(file(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                QFile::WriteGroup);
    if (!m_valid)
        m_error = u"the empty database cannot be copied to "_s + file();
}

QString TestDatabase::file() const
{
    // Same file name as the restored original, but in this object's own folder, so copies never
    // collide.
    return m_dir.filePath(u"KOVA_ZEVIZEDEZ.FDB"_s);
}

} // namespace kova::test
