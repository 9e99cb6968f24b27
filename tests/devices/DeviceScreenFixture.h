#pragma once

// What the device screen tests share: a fresh database and data module per test, the
// register's rows, and the widgets found by name.

#include "RecordingPlatform.h"
#include "ScriptedPrompt.h"
#include "TData1.h"
#include "TestDatabase.h"

#include <QDir>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>

namespace kova::test {

class DeviceScreenFixture
{
public:
    // `adjust` changes the settings the data module is given (the clocks' key, their code page).
    bool start(QString* error, const std::function<void(Settings&)>& adjust = {})
    {
        m_data.reset();
        m_db = std::make_unique<TestDatabase>();
        if (!m_db->isValid()) {
            *error = m_db->error();
            return false;
        }
        m_prompt = ScriptedPrompt();
        Settings settings = m_db->settings();
        if (adjust)
            adjust(settings);
        m_data = std::make_unique<TData1>(settings, m_platform, m_prompt, ProgramFolder(m_db->folder()));
        if (!m_data->connectFirebird(QStringLiteral("127.0.0.1"), m_db->file(), nullptr)) {
            *error = QStringLiteral("no connection to the test database");
            return false;
        }
        return true;
    }

    void stop()
    {
        m_data.reset();
        m_db.reset();
    }

    TData1& data() { return *m_data; }
    ScriptedPrompt& prompt() { return m_prompt; }

    bool addDevice(const QString& number, const QString& ip, const QVariant& port,
                   const QString& protocole = QStringLiteral("ZkTeco"),
                   const QString& modele = QStringLiteral("ZkTeco"))
    {
        QSqlQuery q(m_data->C1());
        if (!q.prepare(QStringLiteral(
                "INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE, MODELE) VALUES (?, ?, ?, ?, ?)")))
            return false;
        q.addBindValue(number);
        q.addBindValue(ip);
        q.addBindValue(port);
        q.addBindValue(protocole);
        q.addBindValue(modele);
        return q.exec();
    }

    // The register as "N_POINTEUS IP PORT PROTOCOLE MODELE" lines, by number.
    QStringList devices()
    {
        QSqlQuery q(m_data->C1());
        QStringList rows;
        if (!q.exec(QStringLiteral(
                "SELECT N_POINTEUS, IP, PORT, PROTOCOLE, MODELE FROM POINTEUS ORDER BY N_POINTEUS")))
            return {QStringLiteral("query failed")};
        while (q.next()) {
            QStringList parts;
            for (int c = 0; c < 5; ++c)
                parts << (q.isNull(c) ? QStringLiteral("-") : q.value(c).toString());
            rows << parts.join(u' ');
        }
        return rows;
    }

    static QString screenshotFolder()
    {
        const QString build = qEnvironmentVariable("KOVA_BUILD_DIR");
        if (build.isEmpty())
            return {};
        const QString folder = build + QStringLiteral("/screenshots");
        return QDir().mkpath(folder) ? folder : QString();
    }

private:
    std::unique_ptr<TestDatabase> m_db;
    RecordingPlatform m_platform;
    ScriptedPrompt m_prompt;
    std::unique_ptr<TData1> m_data;
};

// A named child, failing the test when it is missing.
template <typename T> T* child(QObject* parent, const QString& name)
{
    T* found = parent->findChild<T*>(name);
    if (!found)
        QTest::qFail(qPrintable(QStringLiteral("no child %1").arg(name)), __FILE__, __LINE__);
    return found;
}

} // namespace kova::test
