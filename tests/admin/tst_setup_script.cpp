#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QStringList lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

QStringList comments(const QStringList& all)
{
    QStringList kept;
    for (const QString& line : all) {
        if (line.startsWith(u'#'))
            kept << line;
    }
    return kept;
}

} // namespace

// The set-up command's settings file: random secrets go into values, never into comments.
class TestSetupScript : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void newSettingsKeepTheTemplatesComments();
    void pastedSecretsLeaveTheComments();

private:
    // write_settings of scripts/common.sh, on the settings file `settings`.
    bool writeSettings(const QString& settings);
    QString templateFile() const
    {
        return qEnvironmentVariable("KOVA_SOURCE_DIR") + u"/config/kova.conf.template"_s;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSetupScript::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

bool TestSetupScript::writeSettings(const QString& settings)
{
    QProcess bash;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"KOVA_SETTINGS"_s, settings);
    bash.setProcessEnvironment(env);
    bash.setProcessChannelMode(QProcess::MergedChannels);
    bash.start(u"/bin/bash"_s, {u"-c"_s, u"source \"$1/scripts/common.sh\" && write_settings"_s, u"bash"_s,
                                qEnvironmentVariable("KOVA_SOURCE_DIR")});
    return bash.waitForFinished(60000) && bash.exitCode() == 0;
}

void TestSetupScript::newSettingsKeepTheTemplatesComments()
{
    const QString settings = m_dir->filePath(u"kova/kova.conf"_s);
    QVERIFY(writeSettings(settings));
    const QStringList written = lines(settings);
    const QStringList model = lines(templateFile());
    QCOMPARE(comments(written), comments(model));
    QCOMPARE(written.size(), model.size());
    // Each marker of a value became a secret of its length; nothing else changed.
    const QRegularExpression secret(u"^[A-Za-z0-9]+$"_s);
    int secrets = 0;
    for (int i = 0; i < model.size(); ++i) {
        if (model[i].startsWith(u'#') || !model[i].contains(u"@RANDOM"_s)) {
            QCOMPARE(written[i], model[i]);
            continue;
        }
        const QString prefix = model[i].section(u'@', 0, 0);
        QVERIFY(written[i].startsWith(prefix));
        const QString value = written[i].mid(prefix.size());
        QVERIFY(secret.match(value).hasMatch());
        QVERIFY(value.size() == (model[i].contains(u"@RANDOM11@"_s) ? 11 : 24));
        ++secrets;
    }
    QVERIFY(secrets >= 5);
    QCOMPARE(QFileInfo(settings).permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser);
}

void TestSetupScript::pastedSecretsLeaveTheComments()
{
    // A file written by the earlier set-up: every marker replaced, comments included.
    QStringList old = lines(templateFile());
    for (QString& line : old)
        line.replace(u"@RANDOM11@"_s, u"Q1w2E3r4T5y"_s).replace(u"@RANDOM@"_s, u"Pasted0Secret0Pasted0000"_s);
    const QString settings = m_dir->filePath(u"kova.conf"_s);
    {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old.join(u'\n').toUtf8());
    }
    QVERIFY(writeSettings(settings));
    const QStringList repaired = lines(settings);
    QCOMPARE(comments(repaired), comments(lines(templateFile())));
    QCOMPARE(repaired.size(), old.size());
    for (int i = 0; i < old.size(); ++i) {
        if (!old[i].startsWith(u'#'))
            QCOMPARE(repaired[i], old[i]); // the values stay the installation's
    }
    QCOMPARE(QFileInfo(settings).permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser);
}

QTEST_GUILESS_MAIN(TestSetupScript)
#include "tst_setup_script.moc"
