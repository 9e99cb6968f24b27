/*
 * Keeps one restored database across tests and puts its user and task rows back to a known state
 * between them. restore() must succeed before reset(), which reconnects and rewrites the rows; the
 * query helpers then work on that state. Resetting rows avoids copying a database for each test.
 */
#include "tests/support/UsersFixture.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kova::test {

const QStringList& UsersFixture::initialTasks()
{
    static const QStringList tasks{u"B_Effectif"_s,
                                   u"B_GRID_Chargement_Excel"_s,
                                   u"B_IDENTITE"_s,
                                   u"B_JOURS_FERIES"_s,
                                   u"B_Pointage"_s,
                                   u"B_POINTEUS"_s,
                                   u"B_Repare_Base"_s,
                                   u"B_Restore_base"_s,
                                   u"B_Restore_base_Principal"_s,
                                   u"B_Sauvgarger_Base"_s,
                                   u"B_TIMING"_s,
                                   u"B_TYPE_TIMING"_s,
                                   u"B_Utilisateur"_s,
                                   u"EFFECTIF_POINTEUS"_s,
                                   u"POINTAGE_POINTEUS"_s};
    return tasks;
}

bool UsersFixture::restore(QString* error)
{
    m_database = std::make_unique<TestDatabase>();
    if (!m_database->isValid())
        *error = m_database->error();
    return m_database->isValid();
}

bool UsersFixture::reset(QString* error)
{
    // The old data module goes first, before the platform and prompt it was given are replaced.
    m_data.reset();
    m_platform = RecordingPlatform();
    m_prompt = ScriptedPrompt();
    m_data = std::make_unique<TData1>(m_database->settings(), m_platform, m_prompt,
                                      ProgramFolder(m_database->folder()));
    DbError failure;
    if (!m_data->connectFirebird(u"127.0.0.1"_s, m_database->file(), &failure)) {
        *error = failure.text;
        return false;
    }
    // The link rows in UTILISATEUR_TACHE go before the users and tasks they name. The && chain
    // stops at the first statement that fails.
    bool ok = exec(u"DELETE FROM UTILISATEUR_TACHE"_s) && exec(u"DELETE FROM UTILISATEUR"_s) &&
              exec(u"DELETE FROM TACHE"_s) &&
              exec(u"INSERT INTO UTILISATEUR (UTILISATEUR, PASS) VALUES ('admin', '')"_s);
    for (const QString& task : initialTasks()) {
        // Each task is added and granted to admin. After a failure `ok` stays false, so the
        // remaining rounds run no SQL.
        ok = ok && exec(u"INSERT INTO TACHE (TACHE, BUTTON_AR) VALUES (?, '')"_s, {task}) &&
             exec(u"INSERT INTO UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE) VALUES ('admin', ?, 1)"_s,
                  {task});
    }
    if (!ok) {
        *error = u"resetting the rows failed"_s;
        return false;
    }
    // The rows were changed by separate queries, so the module's table is reloaded before it is
    // placed on admin.
    m_data->UTILISATEUR().refresh(m_data->C1());
    m_data->UTILISATEUR().locate(u"UTILISATEUR"_s, u"admin"_s);
    return true;
}

void UsersFixture::release()
{
    // The connection has to close before the folder holding its database file is removed.
    m_data.reset();
    m_database.reset();
}

bool UsersFixture::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db());
    if (!q.prepare(sql))
        return false;
    // Values are bound by position, so they must follow the order of the ? marks.
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec();
}

QVariant UsersFixture::scalar(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db());
    if (!q.prepare(sql))
        return {};
    for (const QVariant& v : values)
        q.addBindValue(v);
    // A failed query and one without rows both give an invalid QVariant, so the caller cannot tell
    // them apart.
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

QStringList UsersFixture::column(const QString& sql, const QVariantList& values)
{
    QStringList out;
    QSqlQuery q(db());
    if (!q.prepare(sql))
        return out;
    for (const QVariant& v : values)
        q.addBindValue(v);
    // A failed query gives an empty list, just as one without rows does.
    if (!q.exec())
        return out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace kova::test
