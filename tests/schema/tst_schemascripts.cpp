// The Firebird schema script and the SQL Server creation script describe one schema twice.
// This test reads both with a small parser of their CREATE TABLE, ALTER TABLE ... ADD and
// INSERT statements and checks that tables, columns, types, keys and initial rows agree,
// and that every batch of the creation script passes the T-SQL syntax check.

#include <QDate>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTime>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

struct Token
{
    enum Kind
    {
        Word,
        String,
        Number,
        Symbol
    };
    Kind kind;
    QString text;
};

struct Column
{
    QString name;
    QString type; // upper case, arguments without blanks: "NVARCHAR(20)", "DOUBLE PRECISION"
    bool notNull = false;
};

struct ForeignKey
{
    QString name, table, column, refTable, refColumn;
    QStringList actions; // "ON DELETE CASCADE", "ON UPDATE CASCADE", sorted

    QString describe() const
    {
        return u"%1: %2(%3) -> %4(%5) %6"_s.arg(name, table, column, refTable, refColumn, actions.join(u' '));
    }
};

struct Literal
{
    enum Kind
    {
        Null,
        String,
        Number
    };
    Kind kind = Null;
    QString text;
};

struct Table
{
    QString name;
    QList<Column> columns;
    bool hasPrimaryKey = false;
    QString primaryKeyName; // empty: named by the server
    QStringList primaryKey;
    QList<QMap<QString, Literal>> rows; // upper-case column name -> literal

    int columnIndex(const QString& upperName) const
    {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].name.toUpper() == upperName)
                return i;
        return -1;
    }
};

struct Schema
{
    QStringList order; // upper-case table names in declaration order
    QMap<QString, Table> tables;
    QList<ForeignKey> foreignKeys;
    QStringList errors;
};

QList<Token> tokenize(const QString& sql)
{
    QList<Token> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto isWordChar = [](QChar c) {
        return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace() || c == QChar(0xFEFF)) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(u"*/"_s, i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'' || ((c == u'N' || c == u'n') && i + 1 < n && sql[i + 1] == u'\'')) {
            i += c == u'\'' ? 1 : 2;
            QString text;
            while (i < n) {
                if (sql[i] == u'\'') {
                    if (i + 1 < n && sql[i + 1] == u'\'') {
                        text += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += sql[i++];
            }
            tokens.append({Token::String, text});
        } else if (c == u'"' || c == u'[') {
            const QChar close = c == u'"' ? u'"' : u']';
            const qsizetype end = sql.indexOf(close, i + 1);
            const qsizetype stop = end < 0 ? n : end;
            tokens.append({Token::Word, sql.mid(i + 1, stop - i - 1)});
            i = stop + 1;
        } else if (c.isDigit()) {
            const qsizetype start = i;
            while (i < n && (sql[i].isDigit() || sql[i] == u'.'))
                ++i;
            if (i < n && (sql[i] == u'e' || sql[i] == u'E')) {
                ++i;
                if (i < n && (sql[i] == u'+' || sql[i] == u'-'))
                    ++i;
                while (i < n && sql[i].isDigit())
                    ++i;
            }
            tokens.append({Token::Number, sql.mid(start, i - start)});
        } else if (isWordChar(c)) {
            const qsizetype start = i;
            while (i < n && isWordChar(sql[i]))
                ++i;
            tokens.append({Token::Word, sql.mid(start, i - start)});
        } else {
            tokens.append({Token::Symbol, QString(c)});
            ++i;
        }
    }
    return tokens;
}

// Reads the statements that define tables, keys and rows; everything else (procedures,
// DROP CONSTRAINT, COMMIT, GO) is stepped over.
class ScriptParser
{
public:
    explicit ScriptParser(const QString& sql) : m_tokens(tokenize(sql)) {}

    Schema parse()
    {
        while (m_pos < m_tokens.size()) {
            if (word(0, u"CREATE") && word(1, u"TABLE")) {
                m_pos += 2;
                createTable();
            } else if (word(0, u"ALTER") && word(1, u"TABLE")) {
                m_pos += 2;
                alterTable();
            } else if (word(0, u"INSERT") && word(1, u"INTO")) {
                m_pos += 2;
                insert();
            } else {
                ++m_pos;
            }
        }
        return m_schema;
    }

private:
    const Token* at(int ahead) const
    {
        const qsizetype i = m_pos + ahead;
        return i < m_tokens.size() ? &m_tokens[i] : nullptr;
    }
    bool word(int ahead, QStringView w) const
    {
        const Token* t = at(ahead);
        return t && t->kind == Token::Word && t->text.compare(w, Qt::CaseInsensitive) == 0;
    }
    bool symbol(int ahead, QChar s) const
    {
        const Token* t = at(ahead);
        return t && t->kind == Token::Symbol && t->text == s;
    }
    bool acceptWord(QStringView w)
    {
        if (!word(0, w))
            return false;
        ++m_pos;
        return true;
    }
    bool acceptSymbol(QChar s)
    {
        if (!symbol(0, s))
            return false;
        ++m_pos;
        return true;
    }
    bool expectSymbol(QChar s)
    {
        if (acceptSymbol(s))
            return true;
        fail(u"expected '%1'"_s.arg(s));
        return false;
    }
    void fail(const QString& what)
    {
        const Token* t = at(0);
        m_schema.errors.append(u"%1 near '%2' (token %3)"_s.arg(what, t ? t->text : u"end"_s).arg(m_pos));
        ++m_pos;
    }
    QString name()
    {
        const Token* t = at(0);
        if (!t || t->kind != Token::Word) {
            fail(u"expected a name"_s);
            return {};
        }
        QString result = t->text;
        ++m_pos;
        while (symbol(0, u'.') && at(1) && at(1)->kind == Token::Word) { // dbo.TABLE
            result = at(1)->text;
            m_pos += 2;
        }
        return result;
    }
    QStringList nameList()
    {
        QStringList names;
        if (!expectSymbol(u'('))
            return names;
        do {
            names.append(name().toUpper());
        } while (acceptSymbol(u','));
        expectSymbol(u')');
        return names;
    }

    void createTable()
    {
        Table table;
        table.name = name();
        if (!expectSymbol(u'('))
            return;
        do {
            if (word(0, u"CONSTRAINT") || word(0, u"PRIMARY") || word(0, u"FOREIGN"))
                constraint(table);
            else
                table.columns.append(column());
        } while (acceptSymbol(u','));
        expectSymbol(u')');
        const QString key = table.name.toUpper();
        if (m_schema.tables.contains(key))
            m_schema.errors.append(u"table %1 created twice"_s.arg(table.name));
        m_schema.order.append(key);
        m_schema.tables.insert(key, table);
    }

    Column column()
    {
        Column col;
        col.name = name();
        static const QStringList stops = {u"NOT"_s,     u"NULL"_s,    u"CONSTRAINT"_s,
                                          u"PRIMARY"_s, u"DEFAULT"_s, u"REFERENCES"_s,
                                          u"COLLATE"_s, u"UNIQUE"_s,  u"CHECK"_s};
        QStringList words;
        while (at(0) && at(0)->kind == Token::Word && !stops.contains(at(0)->text.toUpper())) {
            words.append(at(0)->text.toUpper());
            ++m_pos;
            if (symbol(0, u'(')) {
                QString args;
                ++m_pos;
                while (at(0) && !symbol(0, u')')) {
                    args += at(0)->text.toUpper();
                    ++m_pos;
                }
                expectSymbol(u')');
                words.last() += u'(' + args + u')';
            }
        }
        col.type = words.join(u' ');
        if (col.type.isEmpty())
            fail(u"column %1 without a type"_s.arg(col.name));
        if (acceptWord(u"NOT")) {
            if (acceptWord(u"NULL"))
                col.notNull = true;
            else
                fail(u"expected NULL"_s);
        } else {
            acceptWord(u"NULL");
        }
        return col;
    }

    void constraint(Table& table)
    {
        QString constraintName;
        if (acceptWord(u"CONSTRAINT"))
            constraintName = name();
        if (acceptWord(u"PRIMARY")) {
            if (!acceptWord(u"KEY"))
                return fail(u"expected KEY"_s);
            if (!acceptWord(u"CLUSTERED"))
                acceptWord(u"NONCLUSTERED");
            if (table.hasPrimaryKey)
                m_schema.errors.append(u"second primary key on %1"_s.arg(table.name));
            table.hasPrimaryKey = true;
            table.primaryKeyName = constraintName;
            table.primaryKey = nameList();
        } else if (acceptWord(u"FOREIGN")) {
            if (!acceptWord(u"KEY"))
                return fail(u"expected KEY"_s);
            ForeignKey fk;
            fk.name = constraintName;
            fk.table = table.name.toUpper();
            const QStringList columns = nameList();
            if (!acceptWord(u"REFERENCES"))
                return fail(u"expected REFERENCES"_s);
            fk.refTable = name().toUpper();
            const QStringList refColumns = nameList();
            if (columns.size() != 1 || refColumns.size() != 1)
                return fail(u"foreign key %1 is not on one column"_s.arg(constraintName));
            fk.column = columns.first();
            fk.refColumn = refColumns.first();
            while (acceptWord(u"ON")) {
                QStringList action = {u"ON"_s};
                while (at(0) && at(0)->kind == Token::Word && !word(0, u"ON") && !word(0, u"GO")) {
                    action.append(at(0)->text.toUpper());
                    ++m_pos;
                }
                fk.actions.append(action.join(u' '));
            }
            fk.actions.sort();
            m_schema.foreignKeys.append(fk);
        } else {
            fail(u"expected PRIMARY KEY or FOREIGN KEY"_s);
        }
    }

    void alterTable()
    {
        const QString tableName = name().toUpper();
        if (acceptWord(u"WITH")) {
            if (!acceptWord(u"CHECK"))
                acceptWord(u"NOCHECK");
        }
        if (!acceptWord(u"ADD"))
            return; // DROP CONSTRAINT and the like
        if (!m_schema.tables.contains(tableName))
            return fail(u"ALTER TABLE of an unknown table %1"_s.arg(tableName));
        constraint(m_schema.tables[tableName]);
    }

    void insert()
    {
        if (at(0) && at(0)->text.startsWith(u'@')) // INSERT INTO @variable EXEC ...
            return;
        const QString tableName = name().toUpper();
        if (!m_schema.tables.contains(tableName))
            return fail(u"INSERT into an unknown table %1"_s.arg(tableName));
        Table& table = m_schema.tables[tableName];
        QStringList columns;
        if (symbol(0, u'(')) {
            columns = nameList();
        } else {
            for (const Column& c : std::as_const(table.columns))
                columns.append(c.name.toUpper());
        }
        if (!acceptWord(u"VALUES"))
            return fail(u"expected VALUES"_s);
        if (!expectSymbol(u'('))
            return;
        QList<Literal> values;
        do {
            values.append(literal());
        } while (acceptSymbol(u','));
        if (!expectSymbol(u')'))
            return;
        if (values.size() != columns.size())
            return fail(
                u"%1 values for %2 columns of %3"_s.arg(values.size()).arg(columns.size()).arg(tableName));
        QMap<QString, Literal> row;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (table.columnIndex(columns[i]) < 0)
                m_schema.errors.append(u"INSERT names unknown column %1.%2"_s.arg(tableName, columns[i]));
            row.insert(columns[i], values[i]);
        }
        table.rows.append(row);
    }

    Literal literal()
    {
        QString sign;
        if (symbol(0, u'-') || symbol(0, u'+')) {
            sign = at(0)->text;
            ++m_pos;
        }
        const Token* t = at(0);
        if (t && t->kind == Token::Number) {
            ++m_pos;
            return {Literal::Number, sign + t->text};
        }
        if (sign.isEmpty() && t && t->kind == Token::String) {
            ++m_pos;
            return {Literal::String, t->text};
        }
        if (sign.isEmpty() && acceptWord(u"NULL"))
            return {};
        fail(u"expected a literal"_s);
        return {};
    }

    QList<Token> m_tokens;
    qsizetype m_pos = 0;
    Schema m_schema;
};

// The Firebird type of each SQL Server type the schema uses; empty for any other type.
QString firebirdTypeFor(const QString& sqlServerType)
{
    static const QRegularExpression nvarchar(u"^NVARCHAR\\((\\d+)\\)$"_s);
    if (const auto m = nvarchar.match(sqlServerType); m.hasMatch())
        return u"VARCHAR(%1)"_s.arg(m.captured(1));
    static const QMap<QString, QString> map = {
        {u"INT"_s, u"INTEGER"_s},         {u"FLOAT"_s, u"DOUBLE PRECISION"_s},
        {u"DATE"_s, u"DATE"_s},           {u"TIME"_s, u"TIME"_s},
        {u"DATETIME2"_s, u"TIMESTAMP"_s}, {u"VARBINARY(MAX)"_s, u"BLOB SUB_TYPE BINARY"_s}};
    return map.value(sqlServerType);
}

// A literal in a form that does not depend on how the script wrote it, given the column type
// of either dialect. NULL and the empty text stay distinct.
QString normalised(const Literal& value, const QString& type, QString* error)
{
    if (value.kind == Literal::Null)
        return u"NULL"_s;
    const QString base = type.section(u'(', 0, 0);
    if (base == u"NVARCHAR" || base == u"VARCHAR") {
        if (value.kind != Literal::String)
            *error = u"number %1 given for a text column"_s.arg(value.text);
        return u'\'' + value.text + u'\'';
    }
    bool ok = false;
    if (base == u"INT" || base == u"INTEGER") {
        const qlonglong v = value.text.toLongLong(&ok);
        if (ok && value.kind == Literal::Number)
            return QString::number(v);
    } else if (base == u"FLOAT" || base == u"DOUBLE PRECISION") {
        const double v = value.text.toDouble(&ok);
        if (ok && value.kind == Literal::Number)
            return QString::number(v, 'g', 15);
    } else if (value.kind == Literal::String) {
        const QString text = value.text.trimmed();
        auto time = [](const QString& t) {
            QTime v = QTime::fromString(t, u"HH:mm:ss.zzz"_s);
            if (!v.isValid())
                v = QTime::fromString(t, u"HH:mm:ss"_s);
            if (!v.isValid())
                v = QTime::fromString(t, u"HH:mm"_s);
            return v.isValid() ? v.toString(u"HH:mm:ss.zzz"_s) : QString();
        };
        auto date = [](const QString& d) {
            const QDate v = QDate::fromString(d, Qt::ISODate);
            return v.isValid() ? v.toString(Qt::ISODate) : QString();
        };
        QString result;
        if (base == u"TIME") {
            result = time(text);
        } else if (base == u"DATE") {
            result = date(text);
        } else if (base == u"DATETIME2" || base == u"TIMESTAMP") {
            const QStringList parts = text.split(QRegularExpression(u"[T ]"_s));
            if (parts.size() == 2 && !date(parts[0]).isEmpty() && !time(parts[1]).isEmpty())
                result = date(parts[0]) + u'T' + time(parts[1]);
        }
        if (!result.isEmpty())
            return result;
    }
    *error = u"'%1' is not a value of type %2"_s.arg(value.text, type);
    return value.text;
}

// Weekend day numbers as the days they name, in week order. The two kinds number days
// differently (Firebird: Monday 1 to Sunday 7; SQL Server: Sunday 1 to Saturday 7), so the
// same weekend is stored as different numbers.
QString weekendDays(const QString& weekday1, bool sqlServer, QString* error)
{
    static const QStringList names = {u"lundi"_s, u"mardi"_s, u"mercredi"_s, u"jeudi"_s,
                                      u"vendredi"_s, u"samedi"_s, u"dimanche"_s};
    QList<int> days; // 0 = Monday
    for (const QString& part : weekday1.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (!ok || n < 1 || n > 7) {
            *error = u"'%1' is not a weekend list"_s.arg(weekday1);
            return weekday1;
        }
        days.append(sqlServer ? (n + 5) % 7 : n - 1);
    }
    std::sort(days.begin(), days.end());
    QStringList out;
    for (int d : days)
        out.append(names.at(d));
    return out.join(u',');
}

// The rows of a table as "COLUMN=value | ..." in column order, sorted, so that two scripts can
// insert the same rows in any order and with any column list.
QStringList normalisedRows(const Table& table, bool sqlServer, QStringList* errors)
{
    QStringList rows;
    for (const auto& row : table.rows) {
        QStringList cells;
        for (const Column& c : table.columns) {
            QString error;
            QString value = normalised(row.value(c.name.toUpper()), c.type, &error);
            if (error.isEmpty() && c.name.toUpper() == u"WEEKDAY1" && value != u"NULL")
                value = u'\'' + weekendDays(value.mid(1, value.size() - 2), sqlServer, &error) + u'\'';
            cells.append(c.name.toUpper() + u'=' + value);
            if (!error.isEmpty())
                errors->append(u"%1.%2: %3"_s.arg(table.name, c.name, error));
        }
        rows.append(cells.join(u" | "_s));
    }
    rows.sort();
    return rows;
}

QString readScript(const QString& path, bool* ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? QString::fromUtf8(file.readAll()) : QString();
}

int secondsOfTime(const QString& normalisedTime)
{
    return QTime::fromString(normalisedTime, u"HH:mm:ss.zzz"_s).msecsSinceStartOfDay() / 1000;
}

// Seconds from the reference day 1899-12-30 00:00:00.
qint64 secondsFromReferenceDay(const QString& normalisedDateTime)
{
    const QDate day = QDate::fromString(normalisedDateTime.left(10), Qt::ISODate);
    return QDate(1899, 12, 30).daysTo(day) * 86400 + secondsOfTime(normalisedDateTime.mid(11));
}

} // namespace

class tst_SchemaScripts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void declaresTheSameTables();
    void columnsAndKeysCorrespond_data() { tables_data(); }
    void columnsAndKeysCorrespond();
    void initialRowsMatch_data() { tables_data(); }
    void initialRowsMatch();
    void foreignKeysMatch();
    void timingRowsFollowTheSaveRule_data();
    void timingRowsFollowTheSaveRule();
    void creationScriptPassesSyntaxCheck();

private:
    static void tables_data();

    QString m_sourceDir;
    QString m_creationScript;
    Schema m_firebird;
    Schema m_sqlServer;
};

void tst_SchemaScripts::initTestCase()
{
    m_sourceDir = qEnvironmentVariable("KOVA_SOURCE_DIR");
    QVERIFY2(!m_sourceDir.isEmpty(), "KOVA_SOURCE_DIR is not set");
    m_creationScript = m_sourceDir + u"/resources/schema/CREE.sql"_s;
    const QString firebirdScript = m_sourceDir + u"/resources/schema/firebird.sql"_s;

    bool ok = false;
    m_firebird = ScriptParser(readScript(firebirdScript, &ok)).parse();
    QVERIFY2(ok, qPrintable(u"cannot read "_s + firebirdScript));
    QVERIFY2(m_firebird.errors.isEmpty(), qPrintable(m_firebird.errors.join(u'\n')));
    m_sqlServer = ScriptParser(readScript(m_creationScript, &ok)).parse();
    QVERIFY2(ok, qPrintable(u"cannot read "_s + m_creationScript));
    QVERIFY2(m_sqlServer.errors.isEmpty(), qPrintable(m_sqlServer.errors.join(u'\n')));
}

// Each table of the schema with its number of columns and the number of rows a new database starts with.
void tst_SchemaScripts::tables_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("initialRows");
    struct Row
    {
        const char* table;
        int columns;
        int initialRows;
    };
    const Row tables[] = {{"EFFECTIF", 9, 0},      {"EFFECTIF_VACANCES", 4, 0}, {"GRID_EFFECTIF", 7, 1},
                          {"GRID_POINTAGE", 4, 1}, {"IDENTITE", 22, 1},         {"JOURS_FERIES", 2, 0},
                          {"POINTAGE", 3, 0},      {"POINTAGE_P", 8, 0},        {"POINTEUS", 5, 0},
                          {"RESULT", 108, 0},      {"TABLE_CHARGEMENT", 3, 10}, {"TACHE", 2, 16},
                          {"TIMING", 19, 3},       {"TYPE_TIMING", 1, 2},       {"TYPE_TIMING_LIG", 4, 3},
                          {"UTILISATEUR", 2, 1},   {"UTILISATEUR_TACHE", 3, 16}, {"VERROU", 4, 2}};
    for (const Row& row : tables)
        QTest::newRow(row.table) << QString::fromLatin1(row.table) << row.columns << row.initialRows;
}

void tst_SchemaScripts::declaresTheSameTables()
{
    QCOMPARE(m_firebird.order, m_sqlServer.order);
    QCOMPARE(m_sqlServer.order.size(), 18);
}

void tst_SchemaScripts::columnsAndKeysCorrespond()
{
    QFETCH(QString, table);
    QFETCH(int, columns);
    QVERIFY2(m_sqlServer.tables.contains(table), "missing from CREE.sql");
    QVERIFY2(m_firebird.tables.contains(table), "missing from firebird.sql");
    const Table& ms = m_sqlServer.tables[table];
    const Table& fb = m_firebird.tables[table];

    QStringList msColumns, fbColumns;
    for (const Column& c : ms.columns)
        msColumns.append(c.name.toUpper());
    for (const Column& c : fb.columns)
        fbColumns.append(c.name.toUpper());
    QCOMPARE(fbColumns, msColumns);
    QCOMPARE(msColumns.size(), columns);

    for (qsizetype i = 0; i < ms.columns.size(); ++i) {
        const Column& m = ms.columns[i];
        const Column& f = fb.columns[i];
        const QString expectedType = firebirdTypeFor(m.type);
        QVERIFY2(!expectedType.isEmpty(),
                 qPrintable(u"%1: unexpected SQL Server type %2"_s.arg(m.name, m.type)));
        QCOMPARE(f.type, expectedType);
        QVERIFY2(f.notNull == m.notNull, qPrintable(u"NOT NULL differs on "_s + m.name));
    }

    QVERIFY(ms.hasPrimaryKey);
    QVERIFY(fb.hasPrimaryKey);
    QCOMPARE(fb.primaryKey, ms.primaryKey);
    for (const QString& key : ms.primaryKey) {
        QVERIFY2(ms.columnIndex(key) >= 0, qPrintable(u"key column missing: "_s + key));
        QVERIFY2(ms.columns[ms.columnIndex(key)].notNull, qPrintable(key + u" may be NULL"_s));
    }
    // Keys are named after their table, except the one the server names itself.
    const QString keyName = table == u"TABLE_CHARGEMENT" ? QString() : u"PK_"_s + table;
    QCOMPARE(ms.primaryKeyName.toUpper(), keyName);
    QCOMPARE(fb.primaryKeyName.toUpper(), keyName);
}

void tst_SchemaScripts::initialRowsMatch()
{
    QFETCH(QString, table);
    QFETCH(int, initialRows);
    QVERIFY(m_sqlServer.tables.contains(table));
    QVERIFY(m_firebird.tables.contains(table));

    QStringList errors;
    const QStringList ms = normalisedRows(m_sqlServer.tables[table], true, &errors);
    const QStringList fb = normalisedRows(m_firebird.tables[table], false, &errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QCOMPARE(ms.size(), initialRows);
    QCOMPARE(fb, ms);
}

void tst_SchemaScripts::foreignKeysMatch()
{
    auto describe = [](const Schema& schema) {
        QStringList keys;
        for (const ForeignKey& fk : schema.foreignKeys)
            keys.append(fk.describe().toUpper());
        keys.sort();
        return keys;
    };
    const QStringList expected = {
        u"FK_TYPE_TIMING_LIG_1: TYPE_TIMING_LIG(TYPE_TIMING1) -> TYPE_TIMING(TYPE_TIMING1) "
        u"ON DELETE CASCADE ON UPDATE CASCADE"_s,
        u"FK_TYPE_TIMING_LIG_2: TYPE_TIMING_LIG(NOM_TIMING) -> TIMING(NOM_TIMING) "
        u"ON DELETE CASCADE ON UPDATE CASCADE"_s,
        u"FK_UTILISATEUR_TACHE_1: UTILISATEUR_TACHE(UTILISATEUR) -> UTILISATEUR(UTILISATEUR) "
        u"ON DELETE CASCADE ON UPDATE CASCADE"_s,
        u"FK_UTILISATEUR_TACHE_2: UTILISATEUR_TACHE(TACHE) -> TACHE(TACHE) "
        u"ON DELETE CASCADE ON UPDATE CASCADE"_s};
    QCOMPARE(describe(m_sqlServer), expected);
    QCOMPARE(describe(m_firebird), expected);
}

void tst_SchemaScripts::timingRowsFollowTheSaveRule_data()
{
    QTest::addColumn<bool>("firebird");
    QTest::newRow("firebird.sql") << true;
    QTest::newRow("CREE.sql") << false;
}

// The derived columns of the built-in schedules are those that saving them from the
// schedule editor would give.
void tst_SchemaScripts::timingRowsFollowTheSaveRule()
{
    QFETCH(bool, firebird);
    const Schema& schema = firebird ? m_firebird : m_sqlServer;
    QVERIFY(schema.tables.contains(u"TIMING"_s));
    const Table& timing = schema.tables[u"TIMING"_s];
    QVERIFY(!timing.rows.isEmpty());

    const QStringList needed = {u"NOM_TIMING"_s,
                                u"DEBUT"_s,
                                u"DUREE"_s,
                                u"FIN"_s,
                                u"DEBUT_C"_s,
                                u"FIN_C"_s,
                                u"DEBUT_BREAK_TIME"_s,
                                u"DUREE_BREAK_TIME"_s,
                                u"DEBUT_BREAK_TIME_C"_s,
                                u"FIN_BREAK_TIME_C"_s};
    for (const auto& row : timing.rows) {
        QMap<QString, QString> value;
        for (const QString& column : needed) {
            const int index = timing.columnIndex(column);
            QVERIFY2(index >= 0, qPrintable(u"TIMING has no column "_s + column));
            QString error;
            value[column] = normalised(row.value(column), timing.columns[index].type, &error);
            QVERIFY2(error.isEmpty() && value[column] != u"NULL", qPrintable(column + u": "_s + error));
        }
        const int start = secondsOfTime(value[u"DEBUT"_s]);
        const int length = secondsOfTime(value[u"DUREE"_s]);
        const int window = length > 0 ? length : 86400; // 00:00:00 is a window of 24 hours
        const int breakStart = secondsOfTime(value[u"DEBUT_BREAK_TIME"_s]);
        const int breakLength = secondsOfTime(value[u"DUREE_BREAK_TIME"_s]);
        const QByteArray where = value[u"NOM_TIMING"_s].toUtf8();

        QVERIFY2(secondsOfTime(value[u"FIN"_s]) == (start + length) % 86400, where.constData());
        QVERIFY2(secondsFromReferenceDay(value[u"DEBUT_C"_s]) == start, where.constData());
        QVERIFY2(secondsFromReferenceDay(value[u"FIN_C"_s]) == start + window, where.constData());
        QVERIFY2(secondsFromReferenceDay(value[u"DEBUT_BREAK_TIME_C"_s]) == breakStart, where.constData());
        QVERIFY2(secondsFromReferenceDay(value[u"FIN_BREAK_TIME_C"_s]) == breakStart + breakLength,
                 where.constData());
    }
}

void tst_SchemaScripts::creationScriptPassesSyntaxCheck()
{
    const QString buildDir = qEnvironmentVariable("KOVA_BUILD_DIR");
    QVERIFY2(!buildDir.isEmpty(), "KOVA_BUILD_DIR is not set");

    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    // The checker installs its parser from npm the first time, hence the long wait.
    check.start(u"node"_s, {m_sourceDir + u"/tools/tsql-check"_s, u"--deps"_s, buildDir + u"/.tsql-deps"_s,
                            m_creationScript});
    QVERIFY2(check.waitForStarted(), qPrintable(u"cannot start node: "_s + check.errorString()));
    QVERIFY2(check.waitForFinished(240'000), "tsql-check did not finish");
    const QString output = QString::fromUtf8(check.readAll());
    if (check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0)
        qWarning().noquote() << output;
    QCOMPARE(check.exitStatus(), QProcess::NormalExit);
    QCOMPARE(check.exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_SchemaScripts)
#include "tst_schemascripts.moc"
