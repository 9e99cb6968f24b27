#include "company/CompanyRecord.h"
#include "company/TF_IDENTITE.h"
#include "data/TData1.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

class TestCompany : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void okOnlyWhileEditing();
    void okSavesEveryEditedColumn();
    void escapeKeepsTheStoredRecord();
    void emptyNameIsRefusedWithTheReason();
    void errorDetailShowsNoFunctionName_data();
    void errorDetailShowsNoFunctionName();
    void programNameFromItsFile_data();
    void programNameFromItsFile();
    void aboutBoxShowsTheCompanyLogo_data();
    void aboutBoxShowsTheCompanyLogo();
    void screenshots();

private:
    QString stored(const QString& column);
    QLineEdit* field(TF_IDENTITE& window, const char* name)
    {
        return window.findChild<QLineEdit*>(QString::fromLatin1(name));
    }

    std::unique_ptr<TestDatabase> m_db;
    RecordingPlatform m_platform;
    ScriptedPrompt m_prompt;
    std::unique_ptr<TData1> m_data;
};

void TestCompany::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    m_prompt = ScriptedPrompt();
    m_data = std::make_unique<TData1>(m_db->settings(), m_platform, m_prompt, ProgramFolder(m_db->folder()));
    QVERIFY(m_data->connectFirebird(u"127.0.0.1"_s, m_db->file(), nullptr));
}

void TestCompany::cleanup()
{
    m_data.reset();
    m_db.reset();
}

QString TestCompany::stored(const QString& column)
{
    QSqlQuery q(m_data->C1());
    q.exec(u"SELECT %1 FROM IDENTITE"_s.arg(column));
    return q.next() ? q.value(0).toString() : u"<none>"_s;
}

void TestCompany::okOnlyWhileEditing()
{
    TF_IDENTITE window(*m_data);
    window.show();
    auto* ok = window.findChild<QPushButton*>(u"B_Save_IDENTITE"_s);
    QVERIFY(!ok->isEnabled());
    QTest::keyClick(field(window, "TEL1"), Qt::Key_Return); // moving around is not editing
    QVERIFY(!ok->isEnabled());
    QTest::keyClicks(field(window, "TEL1"), u"021 00 00"_s);
    QVERIFY(ok->isEnabled());
}

void TestCompany::okSavesEveryEditedColumn()
{
    TF_IDENTITE window(*m_data);
    window.show();
    field(window, "ENTREPRISE")->clear();
    QTest::keyClicks(field(window, "ENTREPRISE"), u"SARL Atlas"_s);
    field(window, "ARCHIVE_DIRECTORY")->clear();
    QTest::keyClicks(field(window, "ARCHIVE_DIRECTORY"), u"E:\\SAUVEGARDES\\"_s);
    QTest::keyClicks(field(window, "CAPITAL"), u"1500000.50"_s);
    field(window, "ENTREPRISE_AR")->setText(u"أطلس"_s);
    QTest::mouseClick(window.findChild<QPushButton*>(u"B_Save_IDENTITE"_s), Qt::LeftButton);
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QCOMPARE(stored(u"ENTREPRISE"_s), u"SARL Atlas"_s);
    QCOMPARE(stored(u"ARCHIVE_DIRECTORY"_s), u"E:\\SAUVEGARDES\\"_s);
    QCOMPARE(stored(u"CAPITAL"_s).toDouble(), 1500000.5);
    QCOMPARE(stored(u"ENTREPRISE_AR"_s), u"أطلس"_s);
    QCOMPARE(stored(u"MOIS_PEREM"_s), u"6"_s); // not shown, not touched
    QCOMPARE(m_data->IDENTITE().value(u"ARCHIVE_DIRECTORY"_s).toString(), u"E:\\SAUVEGARDES\\"_s);
    QVERIFY(m_prompt.shown.isEmpty());
}

void TestCompany::escapeKeepsTheStoredRecord()
{
    const QString before = stored(u"ARCHIVE_DIRECTORY"_s);
    {
        TF_IDENTITE window(*m_data);
        window.show();
        QTest::keyClicks(field(window, "ARCHIVE_DIRECTORY"), u"X"_s);
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(window.result(), int(QDialog::Rejected));
    }
    QCOMPARE(stored(u"ARCHIVE_DIRECTORY"_s), before);
    QCOMPARE(m_data->IDENTITE().value(u"ARCHIVE_DIRECTORY"_s).toString(), before);
    TF_IDENTITE again(*m_data);
    QCOMPARE(field(again, "ARCHIVE_DIRECTORY")->text(), before);
}

void TestCompany::emptyNameIsRefusedWithTheReason()
{
    const QString before = stored(u"ENTREPRISE"_s);
    TF_IDENTITE window(*m_data);
    window.show();
    field(window, "ENTREPRISE")->clear();
    QTest::keyClicks(field(window, "ENTREPRISE"), u" "_s);
    QTest::keyClicks(field(window, "TEL1"), u"1"_s);
    QTest::mouseClick(window.findChild<QPushButton*>(u"B_Save_IDENTITE"_s), Qt::LeftButton);
    QCOMPARE(m_prompt.shown, QStringList{u"error: La dénomination de l'entreprise est obligatoire."_s});
    QVERIFY(window.isVisible());
    QCOMPARE(stored(u"ENTREPRISE"_s), before);
    QCOMPARE(stored(u"TEL1"_s), QString());
}

void TestCompany::errorDetailShowsNoFunctionName_data()
{
    QTest::addColumn<QString>("oldName"); // empty: the stored name
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("detailStart");
    QTest::addColumn<bool>("withStatement");
    QTest::newRow("empty name") << QString() << u"ENTREPRISE"_s << QString()
                                << u"La dénomination de l'entreprise est obligatoire."_s << false;
    QTest::newRow("refused by the database")
        << QString() << u"TEL1"_s << QString(400, u'9') << QString() << true;
    QTest::newRow("row changed elsewhere") << u"AUTRE SOCIETE"_s << u"TEL1"_s << u"021"_s
                                           << u"La fiche de l'entreprise a été modifiée ailleurs"_s << false;
}

void TestCompany::errorDetailShowsNoFunctionName()
{
    QFETCH(QString, oldName);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, detailStart);
    QFETCH(bool, withStatement);
    QVariantMap values{{u"ENTREPRISE"_s, stored(u"ENTREPRISE"_s)}};
    values.insert(column, value);
    DbError error;
    QVERIFY(!company::save(*m_data, oldName.isEmpty() ? stored(u"ENTREPRISE"_s) : oldName, values, &error));
    QVERIFY(error.isSet());
    // Where it failed stays in the error for the logs, not in what the user reads.
    QCOMPARE(error.function, u"company::save"_s);
    const QString detail = error.detail();
    QVERIFY2(detail.startsWith(detailStart.isEmpty() ? error.text : detailStart), qPrintable(detail));
    QVERIFY2(!detail.contains(u"company::save"_s) && !detail.contains(u"::"_s), qPrintable(detail));
    QCOMPARE(detail.contains(u"UPDATE IDENTITE SET"_s), withStatement);
}

void TestCompany::programNameFromItsFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::newRow("linux") << u"/opt/KOVA_ZEVIZEDEZ/KOVA_ZEVIZEDEZ"_s << u"KOVA ZEVIZEDEZ"_s;
    QTest::newRow("windows") << u"D:/KOVA_ZEVIZEDEZ/KOVA_ZEVIZEDEZ.exe"_s << u"KOVA ZEVIZEDEZ"_s;
    QTest::newRow("lower case") << u"/x/kova_test"_s << u"KOVA TEST"_s;
}

void TestCompany::programNameFromItsFile()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QCOMPARE(company::programName(file), name);
}

void TestCompany::aboutBoxShowsTheCompanyLogo_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("shown"); // empty: no logo
    QTest::newRow("wide logo, fitted to the width") << QSize(400, 100) << QSize(180, 45);
    QTest::newRow("tall logo, fitted to the height") << QSize(60, 120) << QSize(45, 90);
    QTest::newRow("no logo") << QSize() << QSize();
}

void TestCompany::aboutBoxShowsTheCompanyLogo()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, shown);
    QByteArray bytes;
    if (picture.isValid()) {
        QImage image(picture, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
    }
    QSqlQuery q(m_data->C1());
    QVERIFY(q.prepare(u"UPDATE IDENTITE SET ENTREPRISE = 'SARL EXEMPLE', LOGO = ?"_s));
    q.addBindValue(bytes.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(bytes));
    QVERIFY(q.exec());
    QVERIFY(m_data->IDENTITE().refresh(m_data->C1()));
    TF_A_propos about(*m_data);
    about.show();
    auto* logo = about.findChild<QLabel*>(u"LOGO"_s);
    QVERIFY(logo);
    QCOMPARE(logo->isVisible(), shown.isValid());
    QCOMPARE(logo->pixmap().isNull(), !shown.isValid());
    if (shown.isValid())
        QCOMPARE(logo->pixmap().size(), shown);
    QCOMPARE(about.findChild<QLabel*>(u"ENTREPRISE"_s)->text(), u"SARL EXEMPLE"_s);
    if (picture.isValid() && picture.width() > picture.height()) {
        const QString dir = qEnvironmentVariable("KOVA_BUILD_DIR") + u"/screenshots"_s;
        QDir().mkpath(dir);
        QVERIFY(about.grab().save(dir + u"/F_A_propos_logo.png"_s));
    }
}

void TestCompany::screenshots()
{
    const QString dir = qEnvironmentVariable("KOVA_BUILD_DIR") + u"/screenshots"_s;
    QDir().mkpath(dir);
    TF_IDENTITE identity(*m_data);
    identity.show();
    QVERIFY(identity.grab().save(dir + u"/F_IDENTITE.png"_s));
    TF_A_propos about(*m_data);
    about.show();
    QVERIFY(about.grab().save(dir + u"/F_A_propos.png"_s));
}

QTEST_MAIN(TestCompany)
#include "tst_company.moc"
