#include "TestDatabase.h"

#include "PosixPlatform.h"
#include "Tools.h"

#include <QFile>
#include <QtTest>

namespace kova::test {

Settings machineSettings()
{
    QString error;
    const auto settings = Settings::load(Settings::defaultPath(), &error);
    if (!settings)
        qFatal("%s", qPrintable(error));
    return *settings;
}

TestDatabase::TestDatabase() : m_settings(machineSettings())
{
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
