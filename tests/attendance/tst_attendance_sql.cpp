#include "tests/support/AttendanceFixture.h"
#include "tests/support/TsqlCheck.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

// The text with string literals blanked, so that their commas and words do not count.
QString withoutLiterals(const QString& sql)
{
    QString out = sql;
    bool inside = false;
    for (QChar& c : out) {
        if (c == u'\'')
            inside = !inside;
        else if (inside)
            c = u'x';
    }
    return out;
}

// Positions of a keyword outside any parentheses.
QList<qsizetype> topLevel(const QString& sql, const QString& word)
{
    QList<int> depth(sql.size() + 1, 0);
    for (qsizetype i = 0; i < sql.size(); ++i)
        depth[i + 1] = depth[i] + (sql[i] == u'(' ? 1 : sql[i] == u')' ? -1 : 0);
    QList<qsizetype> found;
    const QRegularExpression re(u"(?<![\\w@])"_s + word + u"\\b"_s,
                                QRegularExpression::CaseInsensitiveOption);
    for (auto it = re.globalMatch(sql); it.hasNext();) {
        const qsizetype at = it.next().capturedStart();
        if (depth[at] == 0)
            found << at;
    }
    return found;
}

QStringList splitTopLevel(const QString& text)
{
    QStringList parts;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'(')
            ++depth;
        else if (text[i] == u')')
            --depth;
        else if (text[i] == u',' && depth == 0) {
            parts << text.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    parts << text.mid(start).trimmed();
    return parts;
}

QString balancedFrom(const QString& text, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        if (text[i] == u'(')
            ++depth;
        else if (text[i] == u')' && --depth == 0)
            return text.mid(open + 1, i - open - 1);
    }
    return {};
}

// The names of the columns a statement yields: the insert list of an INSERT, the output
// of the outermost SELECT otherwise (through a derived table selected with "X.*").
QStringList selectColumns(const QString& sql)
{
    const QList<qsizetype> selects = topLevel(sql, u"SELECT"_s);
    if (selects.isEmpty())
        return {};
    const qsizetype start = selects.last() + 6;
    const QList<qsizetype> froms = topLevel(sql.mid(start), u"FROM"_s);
    const QString list = froms.isEmpty() ? sql.mid(start) : sql.mid(start, froms.first());
    QStringList names;
    for (QString item : splitTopLevel(list)) {
        const QList<qsizetype> as = topLevel(item, u"AS"_s);
        if (!as.isEmpty())
            item = item.mid(as.last() + 2);
        item = item.trimmed();
        names << item.mid(item.lastIndexOf(u'.') + 1).toUpper();
    }
    if (names == QStringList{u"*"_s} && !froms.isEmpty()) {
        const QString rest = sql.mid(start + froms.first() + 4);
        const qsizetype open = rest.indexOf(u'(');
        return selectColumns(balancedFrom(rest, open));
    }
    return names;
}

QStringList insertColumns(const QString& sql)
{
    const QRegularExpression re(u"\\bINSERT\\s+INTO\\s+\\w+\\s*\\("_s,
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(sql);
    if (!m.hasMatch())
        return {};
    QStringList names;
    for (const QString& c : splitTopLevel(balancedFrom(sql, m.capturedEnd() - 1)))
        names << c.toUpper();
    return names;
}

// The table a DELETE or an UPDATE changes.
QString deleteTarget(const QString& sql)
{
    const QRegularExpression re(u"^\\s*(?:DELETE\\s+FROM|UPDATE)\\s+(\\w+)"_s,
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).captured(1).toUpper();
}

} // namespace

// Every statement of the attendance core exists for both database kinds; the two give
// the same columns in the same order, Firebird's run here and SQL Server's parse.
class TestAttendanceSql : public QObject
{
    Q_OBJECT
private slots:
    void bothKindsNameTheSameColumns_data();
    void bothKindsNameTheSameColumns();
    void firebirdReturnsTheNamedColumns_data();
    void firebirdReturnsTheNamedColumns();
    void sqlServerTextsPassTheSyntaxCheck();
};

void TestAttendanceSql::bothKindsNameTheSameColumns_data()
{
    QTest::addColumn<QString>("firebird");
    QTest::addColumn<QString>("sqlServer");
    for (const NamedSql& sql : attendanceSqlTexts())
        QTest::newRow(qPrintable(sql.name))
            << withoutLiterals(sql.firebird) << withoutLiterals(sql.sqlServer);
}

void TestAttendanceSql::bothKindsNameTheSameColumns()
{
    QFETCH(QString, firebird);
    QFETCH(QString, sqlServer);
    QVERIFY(!firebird.trimmed().isEmpty());
    QVERIFY(!sqlServer.trimmed().isEmpty());
    const QStringList fbInsert = insertColumns(firebird);
    QCOMPARE(insertColumns(sqlServer), fbInsert);
    QCOMPARE(deleteTarget(sqlServer), deleteTarget(firebird));
    if (!deleteTarget(firebird).isEmpty())
        return;
    const QStringList fbSelect = selectColumns(firebird);
    QCOMPARE(selectColumns(sqlServer), fbSelect);
    QVERIFY2(!fbInsert.isEmpty() || !fbSelect.isEmpty(), "a statement that names no column");
    // An INSERT ... SELECT yields its rows under the names of the insert list.
    if (!fbInsert.isEmpty() && !fbSelect.isEmpty())
        QCOMPARE(fbSelect, fbInsert);
}

void TestAttendanceSql::firebirdReturnsTheNamedColumns_data()
{
    QTest::addColumn<QString>("sql");
    for (const NamedSql& sql : attendanceSqlTexts())
        if (sql.firebird.trimmed().startsWith(u"SELECT"_s, Qt::CaseInsensitive))
            QTest::newRow(qPrintable(sql.name)) << sql.firebird;
}

void TestAttendanceSql::firebirdReturnsTheNamedColumns()
{
    QFETCH(QString, sql);
    AttendanceFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.error()));
    // Parameters read as NULL: the statement runs and names its columns.
    QVariantList values;
    const QRegularExpression placeholder(u":[A-Z_0-9]+"_s);
    for (auto it = placeholder.globalMatch(withoutLiterals(sql)); it.hasNext(); it.next())
        values << QVariant();
    QSqlQuery q(fx.db());
    DbError error;
    QVERIFY2(execSql(q, sql, values, &error, "test"), qPrintable(error.text));
    QStringList names;
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i).toUpper();
    QCOMPARE(names, selectColumns(withoutLiterals(sql)));
}

void TestAttendanceSql::sqlServerTextsPassTheSyntaxCheck()
{
    QList<std::pair<QString, QString>> texts;
    for (const NamedSql& sql : attendanceSqlTexts())
        texts.append({sql.name, sql.sqlServer});
    QString output;
    QVERIFY2(checkSqlServerTexts(texts, &output), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestAttendanceSql)
#include "tst_attendance_sql.moc"
