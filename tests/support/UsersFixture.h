#pragma once

#include "data/TData1.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace kova::test {

// One restored database for the test program; every test starts from the rows of a
// new database (the tasks, "admin" with an empty password and every right) on a fresh
// data module.
class UsersFixture
{
public:
    static const QStringList& initialTasks();

    bool restore(QString* error);
    // Resets the rows and connects a new data module; false with a reason on failure.
    bool reset(QString* error);
    void release();

    TData1& data() { return *m_data; }
    QSqlDatabase db() const { return m_data->C1(); }
    ScriptedPrompt& prompt() { return m_prompt; }
    RecordingPlatform& platform() { return m_platform; }

    // Test helpers on the database.
    bool exec(const QString& sql, const QVariantList& values = {});
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    QStringList column(const QString& sql, const QVariantList& values = {});

private:
    std::unique_ptr<TestDatabase> m_database;
    RecordingPlatform m_platform;
    ScriptedPrompt m_prompt;
    std::unique_ptr<TData1> m_data;
};

} // namespace kova::test
