#include "TestDatabase.h"

#include "PosixPlatform.h"
#include "Tools.h"

#include <QFile>
#include <QtTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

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
    return ::chown(path.constData(), uid_t(-1), server->gr_gid) == 0 && ::chmod(path.constData(), 02770) == 0;
}

TestDatabase::TestDatabase() : m_settings(machineSettings())
{
    if (!openToDatabaseServer(m_dir.path())) {
        m_error = QStringLiteral("the folder cannot be opened to the Firebird server's group");
        return;
    }
    const QString nbk = m_dir.filePath(QStringLiteral("VIDE.nbk"));
    if (!QFile::copy(QStringLiteral(":/packed/VIDE.nbk"), nbk)) {
        m_error = QStringLiteral("the packed empty database is missing");
        return;
    }
    PosixPlatform platform;
    Tools tools(platform, m_settings);
    const ProcessResult restored =
        tools.gbakRestore(tools.findGbak(), nbk, QStringLiteral("127.0.0.1/3050:") + file());
    QFile::remove(nbk);
    m_valid = restored.succeeded();
    if (!m_valid)
        m_error = Tools::failure(QStringLiteral("gbak"), restored);
}

QString TestDatabase::file() const
{
    return m_dir.filePath(QStringLiteral("KOVA_ZEVIZEDEZ.FDB"));
}

} // namespace kova::test
