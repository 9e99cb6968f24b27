/*
 * Drives the kova-batch executable through a table of wrong command lines, one row for each
 * mistake. A row holds the arguments and the start of the expected message; paths are written as @
 * markers, which the test turns into paths inside a temporary folder just before the run. Each row
 * must end with exit code 2, the message on standard error, nothing on standard output and a
 * folder that is still empty. A last test covers the opposite case, a help request that succeeds.
 */
#include "tests/support/BatchRun.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kova::test;
using namespace Qt::StringLiterals;

// Every kova-batch subcommand refuses a wrong command line with exit code 2 and a message
// naming the option, before it reads the settings or touches a database or the network:
// the settings file and the database named below do not exist, so a run that went past
// its command line would end with another code and message.
class TestBatchUsage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void refusesBadCommandLines_data();
    void refusesBadCommandLines();
    void helpNamesTheUsageCode();

private:
    // One folder serves all the rows and has to stay empty: something left by one row would also
    // fail the rows after it.
    QTemporaryDir m_dir;
};

// Qt Test calls this once before the other tests and skips them if it fails, so no row runs
// without a usable folder.
void TestBatchUsage::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// Qt Test calls this before refusesBadCommandLines() and then runs that function once per row. The
// column names and types must match its QFETCH lines.
void TestBatchUsage::refusesBadCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message"); // after "kova-batch: " on standard error

    // @S: an absent settings file; @D: a database that is nowhere; @F: a missing folder.
    const QStringList S{u"--settings"_s, u"@none"_s};
    // D and F already end with S, so a row that uses either of them must not add S again: it would
    // give --settings twice.
    const QStringList D = QStringList{u"--database"_s, u"@db"_s} + S;
    const QStringList F = QStringList{u"--folder"_s, u"@dir"_s} + S;
    // Values are streamed in the order of the addColumn calls, arguments first and then the
    // message.
    const auto row = [](const char* name, const QStringList& arguments, const QString& message) {
        QTest::newRow(name) << arguments << message;
    };

    row("init: unknown option", QStringList{u"init"_s} + F + QStringList{u"--force"_s},
        u"option inconnue : --force"_s);
    // S alone leaves out the target folder while still naming a settings file, so the missing
    // option is the one mistake in the row.
    row("init: no --folder", QStringList{u"init"_s} + S, u"--folder est obligatoire"_s);
    row("init: --folder twice", QStringList{u"init"_s} + F + QStringList{u"--folder"_s, u"@dir"_s},
        u"option répétée : --folder"_s);
    // The option comes last, after S, so that no word follows it that could be taken as its value.
    row("init: no value after --folder", QStringList{u"init"_s} + S + QStringList{u"--folder"_s},
        u"valeur manquante après --folder"_s);
    row("init: stray argument", QStringList{u"init"_s, u"KOVA"_s} + F, u"argument inattendu : « KOVA »"_s);
    // init takes a folder and no database: the --database inside D is itself the unknown option
    // here.
    row("init: --database", QStringList{u"init"_s} + D, u"option inconnue : --database"_s);

    row("backup: no --name", QStringList{u"backup"_s} + F, u"--name est obligatoire"_s);
    row("backup: no value after --name", QStringList{u"backup"_s} + F + QStringList{u"--name"_s},
        u"valeur manquante après --name (attendu TEXTE)"_s);
    row("backup: --name twice",
        QStringList{u"backup"_s} + F + QStringList{u"--name"_s, u"A"_s, u"--name"_s, u"B"_s},
        u"option répétée : --name"_s);
    // An archive name has to be a bare file name. With ../x it would lead out of the folder it is
    // joined to, so the separator is refused before a path is built.
    row("backup: name with a separator", QStringList{u"backup"_s} + F + QStringList{u"--name"_s, u"../x"_s},
        u"Nom d'archive refusé : « ../x » contient un séparateur de dossier"_s);

    // The two options are valid only as a pair. This row and the next leave out one half each and
    // expect the same message.
    row("archives: --open without --to", QStringList{u"archives"_s} + F + QStringList{u"--open"_s, u"A"_s},
        u"--open et --to vont ensemble"_s);
    row("archives: --to without --open", QStringList{u"archives"_s} + F + QStringList{u"--to"_s, u"@dir"_s},
        u"--open et --to vont ensemble"_s);
    // --to is missing here as well, yet the repetition is what must be reported: repeated options
    // are found before the rule that pairs --open with --to is applied.
    row("archives: --open twice",
        QStringList{u"archives"_s} + F + QStringList{u"--open"_s, u"A"_s, u"--open"_s, u"B"_s},
        u"option répétée : --open"_s);
    // The message quotes notes.zip although notes was typed: the extension is added first and the
    // complete name is then judged.
    row("archives: not an archive's name",
        QStringList{u"archives"_s} + F + QStringList{u"--open"_s, u"notes"_s, u"--to"_s, u"@dir"_s},
        u"« notes.zip » n'est pas un nom d'archive"_s);
    row("archives: unknown option", QStringList{u"archives"_s} + F + QStringList{u"--list"_s},
        u"option inconnue : --list"_s);

    row("compute: unknown option", QStringList{u"compute"_s} + D + QStringList{u"--vite"_s},
        u"option inconnue : --vite"_s);
    // Exactly one target is required. No target here and two targets in the next row give the same
    // message.
    row("compute: no target", QStringList{u"compute"_s} + S,
        u"indiquez --folder ou --database (l'un des deux)"_s);
    row("compute: both targets", QStringList{u"compute"_s} + D + QStringList{u"--folder"_s, u"@dir"_s},
        u"indiquez --folder ou --database (l'un des deux)"_s);
    // A host without the colon and path that should follow it. The import-punches rows hold the
    // reverse, a path without a host.
    row("compute: database without a path", QStringList{u"compute"_s, u"--database"_s, u"127.0.0.1"_s} + S,
        u"--database attend HOTE:CHEMIN : « 127.0.0.1 »"_s);
    row("compute: --wait not a number",
        QStringList{u"compute"_s} + D + QStringList{u"--wait"_s, u"bientôt"_s},
        u"--wait attend un nombre de secondes positif ou nul : « bientôt »"_s);
    // The single dash does not make -5 an option: it is taken as the value of --wait and then
    // refused for its sign. Zero would be accepted, according to the message.
    row("compute: --wait negative", QStringList{u"compute"_s} + D + QStringList{u"--wait"_s, u"-5"_s},
        u"--wait attend un nombre de secondes positif ou nul : « -5 »"_s);
    // Options that take no value are held to the rule against repetition too, even though giving
    // one twice would not be ambiguous.
    row("compute: --fill twice", QStringList{u"compute"_s} + D + QStringList{u"--fill"_s, u"--fill"_s},
        u"option répétée : --fill"_s);
    row("compute: no value after --wait", QStringList{u"compute"_s} + D + QStringList{u"--wait"_s},
        u"valeur manquante après --wait (attendu SECONDES)"_s);

    // A valid range. In the rows that add it, the dates are in order and the mistake lies in what
    // comes after them.
    const QStringList march{u"--from"_s, u"2025-03-01"_s, u"--to"_s, u"2025-03-31"_s};
    row("download: no --from", QStringList{u"download"_s} + D + QStringList{u"--to"_s, u"2025-03-31"_s},
        u"--from est obligatoire"_s);
    row("download: no --to", QStringList{u"download"_s} + D + QStringList{u"--from"_s, u"2025-03-01"_s},
        u"--to est obligatoire"_s);
    // The text has the right shape, but February has no 30th day, so matching the pattern
    // AAAA-MM-JJ is not enough: the date must exist. The message ends with the option's name
    // because two options of this command take a date.
    row("download: impossible day",
        QStringList{u"download"_s} + D +
            QStringList{u"--from"_s, u"2025-02-30"_s, u"--to"_s, u"2025-03-31"_s},
        u"date invalide : « 2025-02-30 » (attendu AAAA-MM-JJ) pour --from"_s);
    row("download: day first",
        QStringList{u"download"_s} + D +
            QStringList{u"--from"_s, u"2025-03-01"_s, u"--to"_s, u"31/03/2025"_s},
        u"date invalide : « 31/03/2025 » (attendu AAAA-MM-JJ) pour --to"_s);
    // Both dates are valid on their own and fail only when compared: 10 March comes after 1 March,
    // which leaves no day to download.
    row("download: --from after --to",
        QStringList{u"download"_s} + D +
            QStringList{u"--from"_s, u"2025-03-10"_s, u"--to"_s, u"2025-03-01"_s},
        u"--from (2025-03-10) est après --to (2025-03-01) : aucun jour à télécharger"_s);
    // A word that starts with two dashes is not taken as a value. Otherwise --from would swallow
    // --to, and the error would be about a bad date instead of a missing value.
    row("download: no value after --from",
        QStringList{u"download"_s} + D + QStringList{u"--from"_s, u"--to"_s, u"2025-03-31"_s},
        u"valeur manquante après --from (attendu AAAA-MM-JJ)"_s);
    row("download: --keep twice",
        QStringList{u"download"_s} + D + march + QStringList{u"--keep"_s, u"--keep"_s},
        u"option répétée : --keep"_s);
    row("download: unknown option", QStringList{u"download"_s} + D + march + QStringList{u"--all"_s},
        u"option inconnue : --all"_s);
    row("download: --wait not a number",
        QStringList{u"download"_s} + D + march + QStringList{u"--wait"_s, u"x"_s},
        u"--wait attend un nombre de secondes positif ou nul : « x »"_s);

    row("clocks: unknown option", QStringList{u"clocks"_s} + D + QStringList{u"--set-date"_s},
        u"option inconnue : --set-date"_s);
    row("clocks: --set-time twice",
        QStringList{u"clocks"_s} + D + QStringList{u"--set-time"_s, u"--set-time"_s},
        u"option répétée : --set-time"_s);
    row("clocks: no target", QStringList{u"clocks"_s} + S,
        u"indiquez --folder ou --database (l'un des deux)"_s);
    // The stray word stands directly after the subcommand, where the report, export and import
    // commands expect an argument of their own; clocks has none.
    row("clocks: stray argument", QStringList{u"clocks"_s, u"01"_s} + D, u"argument inattendu : « 01 »"_s);

    row("scan: no --to", QStringList{u"scan"_s} + D + QStringList{u"--from"_s, u"127.0.0.10"_s},
        u"--to est obligatoire"_s);
    // Three numbers instead of four. Some address parsers accept such short forms, so the row
    // requires all four to be written out.
    row("scan: short address",
        QStringList{u"scan"_s} + D + QStringList{u"--from"_s, u"127.0.0"_s, u"--to"_s, u"127.0.0.20"_s},
        u"adresse invalide : « 127.0.0 » (attendu A.B.C.D) pour --from"_s);
    row("scan: byte over 255",
        QStringList{u"scan"_s} + D + QStringList{u"--from"_s, u"127.0.0.10"_s, u"--to"_s, u"127.0.0.256"_s},
        u"adresse invalide : « 127.0.0.256 » (attendu A.B.C.D) pour --to"_s);
    // The comparison covers the whole address: .20 comes after .10, so the range holds no address
    // to probe. Both ends are valid alone, as in the reversed dates of download.
    row("scan: --from after --to",
        QStringList{u"scan"_s} + D + QStringList{u"--from"_s, u"127.0.0.20"_s, u"--to"_s, u"127.0.0.10"_s},
        u"--from (127.0.0.20) est après --to (127.0.0.10) : aucune adresse à sonder"_s);
    row("scan: unknown option",
        QStringList{u"scan"_s} + D +
            QStringList{u"--from"_s, u"127.0.0.10"_s, u"--to"_s, u"127.0.0.20"_s, u"--port"_s, u"4370"_s},
        u"option inconnue : --port"_s);

    // The marker is only part of this argument. It is replaced inside the string, which gives a
    // file in a folder that does not exist.
    const QStringList pdf{u"--pdf"_s, u"@dir/etat.pdf"_s};
    row("report: unknown report", QStringList{u"report"_s, u"salary"_s} + D + pdf,
        u"état inconnu : « salary » (presence, pay ou punches)"_s);
    // The month has the right shape but lies outside 01 to 12. The same message is expected from
    // explain and anomalies.
    row("report: month 13",
        QStringList{u"report"_s, u"presence"_s} + D + pdf + QStringList{u"--month"_s, u"2025-13"_s},
        u"mois invalide : 2025-13 (attendu AAAA-MM) pour --month"_s);
    // The output follows the same rule as the target: exactly one of the two, with one message for
    // none and for both.
    row("report: no output", QStringList{u"report"_s, u"pay"_s} + D,
        u"indiquez --pdf FICHIER ou --xlsx FICHIER (l'un des deux)"_s);
    row("report: two outputs",
        QStringList{u"report"_s, u"pay"_s} + D + pdf + QStringList{u"--xlsx"_s, u"a.xlsx"_s},
        u"indiquez --pdf FICHIER ou --xlsx FICHIER (l'un des deux)"_s);
    row("report: --month twice",
        QStringList{u"report"_s, u"pay"_s} + D + pdf +
            QStringList{u"--month"_s, u"2025-06"_s, u"--month"_s, u"2025-07"_s},
        u"option répétée : --month"_s);
    // The month is given and just --matricule is missing; the message still names both, as the
    // report needs them together.
    row("report: punches without --matricule",
        QStringList{u"report"_s, u"punches"_s} + D + pdf + QStringList{u"--month"_s, u"2025-06"_s},
        u"l'état des pointages demande --matricule et --month"_s);
    row("report: no value after --pdf", QStringList{u"report"_s, u"presence"_s} + D + QStringList{u"--pdf"_s},
        u"valeur manquante après --pdf (attendu FICHIER)"_s);
    row("report: unknown option",
        QStringList{u"report"_s, u"presence"_s} + D + pdf + QStringList{u"--mois"_s, u"6"_s},
        u"option inconnue : --mois"_s);

    row("import-staff: no file", QStringList{u"import-staff"_s} + D,
        u"indiquez le fichier juste après la commande"_s);
    // The file name is present, but after an option. It must come directly after the subcommand,
    // so a.csv is not searched for further along the line.
    row("import-staff: option before the file",
        QStringList{u"import-staff"_s, u"--replace"_s, u"a.csv"_s} + D,
        u"indiquez le fichier juste après la commande"_s);
    row("import-staff: unknown option",
        QStringList{u"import-staff"_s, u"a.csv"_s} + D + QStringList{u"--vite"_s},
        u"option inconnue : --vite"_s);
    row("import-staff: no target", QStringList{u"import-staff"_s, u"a.csv"_s} + S,
        u"indiquez --folder ou --database (l'un des deux)"_s);
    // A number followed by a unit is refused as a whole: 1m is not read as 1.
    row("import-staff: --wait not a number",
        QStringList{u"import-staff"_s, u"a.csv"_s} + D + QStringList{u"--wait"_s, u"1m"_s},
        u"--wait attend un nombre de secondes positif ou nul : « 1m »"_s);
    row("import-staff: --replace twice",
        QStringList{u"import-staff"_s, u"a.csv"_s} + D + QStringList{u"--replace"_s, u"--replace"_s},
        u"option répétée : --replace"_s);

    // Neither target nor settings are given, and the missing file is still the mistake reported:
    // it is looked for before the target.
    row("import-punches: no file", QStringList{u"import-punches"_s},
        u"indiquez le fichier juste après la commande"_s);
    row("import-punches: database without a path",
        QStringList{u"import-punches"_s, u"a.csv"_s, u"--database"_s, u"/var/x.fdb"_s} + S,
        u"--database attend HOTE:CHEMIN : « /var/x.fdb »"_s);
    // download accepts --keep, this command does not: each subcommand has its own list of options.
    row("import-punches: unknown option",
        QStringList{u"import-punches"_s, u"a.csv"_s} + D + QStringList{u"--keep"_s},
        u"option inconnue : --keep"_s);

    // A valid day for the rows where something else is wrong.
    const QStringList day{u"--date"_s, u"2025-06-03"_s};
    row("explain: no --matricule", QStringList{u"explain"_s} + D + day,
        u"--matricule est obligatoire (ou --check)"_s);
    row("explain: no --date", QStringList{u"explain"_s} + D + QStringList{u"--matricule"_s, u"1"_s},
        u"--date est obligatoire (ou --check)"_s);
    row("explain: day first",
        QStringList{u"explain"_s} + D + QStringList{u"--matricule"_s, u"1"_s, u"--date"_s, u"03/06/2025"_s},
        u"date invalide : « 03/06/2025 » (attendu AAAA-MM-JJ) pour --date"_s);
    row("explain: month 13",
        QStringList{u"explain"_s} + D + QStringList{u"--check"_s, u"--month"_s, u"2025-13"_s},
        u"mois invalide : 2025-13 (attendu AAAA-MM) pour --month"_s);
    // --check covers the whole staff, optionally for one month, so it cannot be combined with one
    // staff member. The next row is the reverse: --month has no meaning without --check.
    row("explain: --check of one staff member",
        QStringList{u"explain"_s} + D + QStringList{u"--check"_s, u"--matricule"_s, u"1"_s},
        u"--check se donne avec --month seul"_s);
    row("explain: --month without --check",
        QStringList{u"explain"_s} + D + day +
            QStringList{u"--matricule"_s, u"1"_s, u"--month"_s, u"2025-06"_s},
        u"--month se donne avec --check"_s);
    row("explain: unknown option", QStringList{u"explain"_s} + D + QStringList{u"--jour"_s, u"3"_s},
        u"option inconnue : --jour"_s);

    row("export: unknown grid", QStringList{u"export"_s, u"hebdo"_s, u"a.xlsx"_s} + D,
        u"grille inconnue : « hebdo » (staff, daily ou monthly)"_s);
    // The format follows from the file name, so another extension is refused and not silently
    // written as a spreadsheet.
    row("export: not an xlsx name", QStringList{u"export"_s, u"staff"_s, u"a.csv"_s} + D,
        u"le fichier doit se terminer par .xlsx : a.csv"_s);
    // The word after the grid's name is --database, an option, and is not taken for the file.
    row("export: no file", QStringList{u"export"_s, u"daily"_s} + D,
        u"indiquez le fichier juste après la commande"_s);
    row("export: --wait",
        QStringList{u"export"_s, u"monthly"_s, u"a.xlsx"_s} + D + QStringList{u"--wait"_s, u"3"_s},
        u"option inconnue : --wait"_s);
    row("export: no target", QStringList{u"export"_s, u"staff"_s, u"a.xlsx"_s} + S,
        u"indiquez --folder ou --database (l'un des deux)"_s);

    // As with the targets, one of the two must be chosen. The row after this one gives both and
    // expects the same words.
    row("update: neither --check nor --install", QStringList{u"update"_s} + S,
        u"indiquez --check ou --install (l'un des deux)"_s);
    row("update: both", QStringList{u"update"_s, u"--check"_s, u"--install"_s} + S,
        u"indiquez --check ou --install (l'un des deux)"_s);
    row("update: unknown option", QStringList{u"update"_s, u"--check"_s, u"--now"_s} + S,
        u"option inconnue : --now"_s);
    row("update: --server twice",
        QStringList{u"update"_s, u"--check"_s, u"--server"_s, u"127.0.0.1"_s, u"--server"_s, u"127.0.0.2"_s} +
            S,
        u"option répétée : --server"_s);
    row("update: no value after --server",
        QStringList{u"update"_s, u"--check"_s} + S + QStringList{u"--server"_s},
        u"valeur manquante après --server"_s);
    // update takes neither a database nor a folder in these rows, so D brings in an option it does
    // not know.
    row("update: --database", QStringList{u"update"_s, u"--check"_s} + D, u"option inconnue : --database"_s);

    row("anomalies: month 13", QStringList{u"anomalies"_s} + D + QStringList{u"--month"_s, u"2025-13"_s},
        u"mois invalide : 2025-13 (attendu AAAA-MM) pour --month"_s);
    row("anomalies: no target", QStringList{u"anomalies"_s} + S,
        u"indiquez --folder ou --database (l'un des deux)"_s);
    row("anomalies: unknown option", QStringList{u"anomalies"_s} + D + QStringList{u"--kind"_s, u"x"_s},
        u"option inconnue : --kind"_s);

    // The arguments after it are well formed. The subcommand's name is what must be reported,
    // since without it there is no list of options to compare them with.
    row("unknown subcommand", QStringList{u"sync"_s} + D, u"commande inconnue : « sync »"_s);
}

void TestBatchUsage::refusesBadCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // replaceInStrings works on parts of strings, which is how @dir/etat.pdf becomes a full path.
    // The three markers must not contain one another, or an early replacement would damage a later
    // one. QFETCH gives a local copy, so the table is unchanged.
    arguments.replaceInStrings(u"@none"_s, m_dir.filePath(u"absent.conf"_s));
    arguments.replaceInStrings(u"@db"_s, u"127.0.0.1:"_s + m_dir.filePath(u"absent.fdb"_s));
    arguments.replaceInStrings(u"@dir"_s, m_dir.filePath(u"KOVA"_s));
    const BatchRun run = runKovaBatch(arguments);
    QCOMPARE(run.code, 2);
    // The message is compared as a prefix, so a row may stop before the end of the line; "valeur
    // manquante après --folder" leaves out whatever follows.
    QVERIFY2(run.err.startsWith(u"kova-batch: "_s + message), qPrintable(run.err));
    QVERIFY2(run.out.isEmpty(), qPrintable(run.out));
    // Nothing was made: no folder, no file.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// Help that was asked for is a result and not an error: it goes to standard output with code 0,
// the reverse of the refusals above.
void TestBatchUsage::helpNamesTheUsageCode()
{
    const BatchRun run = runKovaBatch({u"--help"_s});
    QCOMPARE(run.code, 0);
    // The line break and two spaces tie the match to the start of a line in the list of codes, so
    // a 2 elsewhere in the text does not count.
    QVERIFY2(run.out.contains(u"\n  2 erreur d'utilisation"_s), qPrintable(run.out));
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestBatchUsage)
#include "tst_batch_usage.moc"
