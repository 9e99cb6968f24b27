// The archive list of a database on another machine: the rows come from the lister the
// caller gives (the server's share), and a share that cannot be read says why.
#include "admin/screens/TF_Liste_Archive.h"
#include "tests/support/ScriptedPrompt.h"

#include <QLabel>
#include <QTableView>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

// Puts a lambda in the lister's place, then shows the window and reads back its rows, footer,
// folder label and problem label. One boolean per data row decides whether the lambda fills the
// entries or sets an error and returns false. The successful row goes on to open an archive.
class TestServerArchiveList : public QObject
{
    Q_OBJECT
private slots:
    void listsWhatTheListerReads_data();
    void listsWhatTheListerReads();
};

void TestServerArchiveList::listsWhatTheListerReads_data()
{
    QTest::addColumn<bool>("readable");
    QTest::newRow("the server's archives") << true;
    QTest::newRow("a share that refuses") << false;
}

void TestServerArchiveList::listsWhatTheListerReads()
{
    QFETCH(bool, readable);
    ScriptedPrompt prompt;
    const QString folder = u"//10.251.0.2/KOVA/ARCHIVE/"_s;
    TF_Liste_Archive list(prompt, folder, FirebirdArchivePattern);
    int calls = 0;
    // Installed before show(), because the count below expects exactly one call by the time the
    // window is exposed.
    list.setLister([&](QList<ArchiveEntry>* entries, QString* error) {
        ++calls;
        if (!readable) {
            *error =
                u"Partage //10.251.0.2/KOVA/ARCHIVE : accès refusé (compte ou mot de passe du partage)."_s;
            return false;
        }
        *entries = archivesOfNames({{u"VIDE.zip"_s, false},
                                    {u"POSTE__2027-01-02__19-23.zip"_s, false},
                                    {u"Paie mars__2026-03-31__23-59.zip"_s, false},
                                    {u".POSTE__2027-01-02__19-23.0a1b2c3d.nbk-poste"_s, false}},
                                   FirebirdArchivePattern);
        return true;
    });
    list.resize(520, 360);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCOMPARE(calls, 1);
    // Four names go in and three rows come out: archivesOfNames leaves out the dotted .nbk-poste
    // name.
    QCOMPARE(list.model().rowCount(), readable ? 3 : 0);
    QCOMPARE(list.findChild<QLabel*>(u"Footer"_s)->text(), readable ? u"3"_s : u"0"_s);
    QCOMPARE(list.findChild<QLabel*>(u"Dossier"_s)->text().contains(folder), true);
    const QString problem = list.findChild<QLabel*>(u"L_Probleme"_s)->text();
    QCOMPARE(problem.contains(u"accès refusé"_s), !readable);
    if (const QString dir = qEnvironmentVariable("KOVA_SCREENSHOTS"); !dir.isEmpty())
        QVERIFY(list.grab().save(
            dir + (readable ? u"/liste_archives_serveur.png"_s : u"/liste_archives_refus.png"_s)));
    if (readable) {
        // VIDE.zip is given first, yet the newest stamp (2027-01-02) must take row 0. No row is
        // selected here, so OuvrirClick() has to fall back on that one.
        QCOMPARE(list.model().entry(0)->Name, u"POSTE__2027-01-02__19-23"_s);
        list.OuvrirClick();
        QCOMPARE(list.chosenName(), u"POSTE__2027-01-02__19-23"_s);
    }
}

// The window is a widget, so this test needs the full application and not the guiless main.
QTEST_MAIN(TestServerArchiveList)
#include "tst_server_archive_list.moc"
