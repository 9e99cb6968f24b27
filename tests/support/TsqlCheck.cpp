#include "tests/support/TsqlCheck.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace kova::test {

bool checkSqlServerTexts(const QList<std::pair<QString, QString>>& texts, QString* output)
{
    const QString buildDir = qEnvironmentVariable("KOVA_BUILD_DIR");
    const QString sourceDir = qEnvironmentVariable("KOVA_SOURCE_DIR");
    if (buildDir.isEmpty() || sourceDir.isEmpty()) {
        *output = u"KOVA_BUILD_DIR or KOVA_SOURCE_DIR is not set"_s;
        return false;
    }
    QTemporaryDir dir;
    QStringList files;
    for (const auto& [name, text] : texts) {
        QFile file(dir.filePath(name + u".sql"_s));
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) {
            *output = u"cannot write "_s + file.fileName();
            return false;
        }
        files << file.fileName();
    }
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(u"node"_s,
                QStringList{sourceDir + u"/tools/tsql-check"_s, u"--deps"_s, buildDir + u"/.tsql-deps"_s} +
                    files);
    if (!check.waitForStarted()) {
        *output = u"cannot start node: "_s + check.errorString();
        return false;
    }
    if (!check.waitForFinished(240'000)) {
        *output = u"tsql-check did not finish"_s;
        return false;
    }
    *output = QString::fromUtf8(check.readAll());
    return check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
}

} // namespace kova::test
