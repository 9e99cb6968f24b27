/*
 * Builds the database and the data module that a screen test runs against, and gives the test
 * direct SQL access over the module's own connection. Construction connects only when the database
 * is valid; otherwise the reason is kept as the fixture's error. A restart replaces the data
 * module alone, so rows, platform records and prompt queues carry over.
 */
#include "tests/support/ScreenFixture.h"

#include <QDir>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace kova::test {

ScreenFixture::ScreenFixture() : m_database(std::make_unique<TestDatabase>())
{
    if (!m_database->isValid())
        m_error = m_database->error();
    else
        connect();
}

bool ScreenFixture::restart()
{
    // The old module is destroyed first, so that two never have the database open at once.
    m_data.reset();
    return connect();
}

bool ScreenFixture::connect()
{
    m_data = std::make_unique<TData1>(m_database->settings(), m_platform, m_prompt,
                                      ProgramFolder(m_database->folder()));
    DbError error;
    if (m_data->connectFirebird(u"127.0.0.1"_s, m_database->file(), &error))
        return true;
    m_error = error.text.isEmpty() ? u"the connection failed"_s : error.text;
    return false;
}

void ScreenFixture::sql(const QString& text, const QVariantList& values)
{
    QSqlQuery q(m_data->C1());
    DbError error;
    QVERIFY2(execSql(q, text, values, &error, "test"), qPrintable(error.text));
}

int ScreenFixture::count(const QString& text)
{
    QSqlQuery q(m_data->C1());
    // A query that fails and one without rows both give -1, while a NULL value gives 0.
    return q.exec(text) && q.next() ? q.value(0).toInt() : -1;
}

QString screenshotFolder()
{
    const QString build = qEnvironmentVariable("KOVA_BUILD_DIR");
    if (build.isEmpty())
        return {};
    const QString folder = build + u"/screenshots"_s;
    return QDir().mkpath(folder) ? folder : QString();
}

} // namespace kova::test
