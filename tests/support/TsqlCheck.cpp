#include "TsqlCheck.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace kova::test {

bool checkSqlServerTexts(const QList<std::pair<QString, QString>>& texts, QString* output)
{
    const QString buildDir = qEnvironmentVariable("KOVA_BUILD_DIR");
    const QString sourceDir = qEnvironmentVariable("KOVA_SOURCE_DIR");
    if (buildDir.isEmpty() || sourceDir.isEmpty()) {
        *output = QStringLiteral("KOVA_BUILD_DIR or KOVA_SOURCE_DIR is not set");
        return false;
    }
    QTemporaryDir dir;
    QStringList files;
    for (const auto& [name, text] : texts) {
        QFile file(dir.filePath(name + QStringLiteral(".sql")));
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) {
            *output = QStringLiteral("cannot write ") + file.fileName();
            return false;
        }
        files << file.fileName();
    }
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral("node"), QStringList{sourceDir + QStringLiteral("/tools/tsql-check"),
                                                    QStringLiteral("--deps"), buildDir + QStringLiteral("/.tsql-deps")}
                                            + files);
    if (!check.waitForStarted()) {
        *output = QStringLiteral("cannot start node: ") + check.errorString();
        return false;
    }
    if (!check.waitForFinished(240'000)) {
        *output = QStringLiteral("tsql-check did not finish");
        return false;
    }
    *output = QString::fromUtf8(check.readAll());
    return check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
}

} // namespace kova::test
