#pragma once

#include "data/TData1.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QTemporaryDir>
#include <QVariant>

#include <memory>

namespace kova::test {

// What a screen test opens its screen on: a fresh database on the local Firebird server,
// a data module connected as the program connects, a recording workstation, scripted
// prompts and a temporary folder. Destroying it closes the data module before the database.
class ScreenFixture
{
public:
    ScreenFixture();
    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // A fresh start of the program on the same database and workstation.
    bool restart();

    TestDatabase& database() { return *m_database; }
    RecordingPlatform& platform() { return m_platform; }
    ScriptedPrompt& prompt() { return m_prompt; }
    TData1& data() { return *m_data; }
    QTemporaryDir& dir() { return m_dir; }

    // Runs a statement; a failure fails the running test.
    void sql(const QString& text, const QVariantList& values = {});
    // The first value of the first row as a number, -1 on failure.
    int count(const QString& text);

private:
    bool connect();

    std::unique_ptr<TestDatabase> m_database;
    RecordingPlatform m_platform;
    ScriptedPrompt m_prompt;
    std::unique_ptr<TData1> m_data;
    QTemporaryDir m_dir;
    QString m_error;
};

// Where screen tests save what they render: "screenshots" in the build folder, made when
// missing; empty when the test does not run from the build.
QString screenshotFolder();

} // namespace kova::test
