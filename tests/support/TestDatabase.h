#pragma once

#include "data/Settings.h"

#include <QString>
#include <QTemporaryDir>

namespace kova::test {

// The installation settings of this machine (KOVA_SETTINGS), which hold the login of
// the Firebird server that the test command started.
Settings machineSettings();

// Lets the Firebird server, which runs as its own system user ("firebird"), enter a test
// folder and create databases in it: the folder takes the server's group, with group
// rights, and passes the group on to what is created inside. True where there is no such
// user (the server then runs as the tests' user).
bool openToDatabaseServer(const QString& folder);

// A program folder in a temporary directory with a fresh database: a copy of the packed
// empty database, which the local Firebird server restores once per test program.
class TestDatabase
{
public:
    TestDatabase();
    bool isValid() const { return m_valid; }
    QString folder() const { return m_dir.path(); }
    QString file() const;
    const Settings& settings() const { return m_settings; }
    QString error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    Settings m_settings;
    bool m_valid = false;
    QString m_error;
};

} // namespace kova::test
