// The archives of a server's folder as its share lists them: the names read and sorted as
// the local list does, work files left out.
#include "admin/ArchiveList.h"

#include <QtTest>

using namespace kova;
using namespace Qt::StringLiterals;

// Passes bare file names to archivesOfNames and compares the Name of the entries it returns with
// an expected list, so no folder has to exist. Order counts as much as content.
class TestServerArchives : public QObject
{
    Q_OBJECT
private slots:
    void listsTheArchivesOfNames_data();
    void listsTheArchivesOfNames();
};

void TestServerArchives::listsTheArchivesOfNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("listed"); // Name of each row, in order
    // The input runs from VIDE to the newest, the reverse of the expected rows, so a list returned
    // unsorted fails.
    QTest::newRow("newest first, the empty database last")
        << QStringList{u"VIDE.zip"_s, u"ARCHIVE__2025-03-07__09-05.zip"_s, u"Paie__2025-04-01__18-30.zip"_s}
        << QStringList{u"Paie__2025-04-01__18-30"_s, u"ARCHIVE__2025-03-07__09-05"_s, u"VIDE"_s};
    QTest::newRow("work files and other kinds left out")
        << QStringList{u".POSTE__2025-03-07__09-05.1a2b3c4d.nbk-poste"_s, u".A__2025-03-07__09-05.zip.part"_s,
                       u"notes.txt"_s, u"A__2025-03-07__09-05.zip"_s}
        << QStringList{u"A__2025-03-07__09-05"_s};
    // Again the expected last name is given first: without a stamp, "vieux" must still move behind
    // the dated archive.
    QTest::newRow("a name without a time stamp comes last")
        << QStringList{u"vieux.zip"_s, u"A__2025-03-07__09-05.zip"_s}
        << QStringList{u"A__2025-03-07__09-05"_s, u"vieux"_s};
    QTest::newRow("nothing") << QStringList{} << QStringList{};
}

void TestServerArchives::listsTheArchivesOfNames()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, listed);
    QList<std::pair<QString, bool>> found;
    // The flag is false for each name, so these rows do not cover entries flagged true.
    for (const QString& name : names)
        found.append({name, false});
    QStringList rows;
    for (const ArchiveEntry& entry : archivesOfNames(found, FirebirdArchivePattern))
        rows << entry.Name;
    QCOMPARE(rows, listed);
}

QTEST_GUILESS_MAIN(TestServerArchives)
#include "tst_server_archives.moc"
