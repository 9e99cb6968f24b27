#pragma once

#include "Settings.h"

#include <QString>
#include <QTemporaryDir>

namespace kova::test {

// The installation settings of this machine (KOVA_SETTINGS), which hold the login of
// the Firebird server that the test command started.
Settings machineSettings();

// A program folder in a temporary directory with a fresh database restored from the
// packed empty database on the local Firebird server.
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
