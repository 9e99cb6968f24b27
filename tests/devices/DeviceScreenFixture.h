#pragma once

// What the device screen tests share: a fresh database and data module per test, the
// register's rows, and the widgets found by name.

#include "data/TData1.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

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
        if (!m_data->connectFirebird(u"127.0.0.1"_s, m_db->file(), nullptr)) {
            *error = u"no connection to the test database"_s;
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
    const TestDatabase& database() const { return *m_db; }
    ScriptedPrompt& prompt() { return m_prompt; }

    bool addDevice(const QString& number, const QString& ip, const QVariant& port,
                   const QString& protocole = u"ZkTeco"_s, const QString& modele = u"ZkTeco"_s)
    {
        QSqlQuery q(m_data->C1());
        if (!q.prepare(
                u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE, MODELE) VALUES (?, ?, ?, ?, ?)"_s))
            return false;
        q.addBindValue(number);
        q.addBindValue(ip);
        q.addBindValue(port);
        q.addBindValue(protocole);
        q.addBindValue(modele);
        return q.exec();
    }

    // The register as "N_POINTEUS IP PORT PROTOCOLE MODELE" lines, by number, and the
    // serial number after them when there is one.
    QStringList devices()
    {
        QSqlQuery q(m_data->C1());
        QStringList rows;
        if (!q.exec(
                u"SELECT N_POINTEUS, IP, PORT, PROTOCOLE, MODELE, NUMERO_SERIE FROM POINTEUS ORDER BY N_POINTEUS"_s))
            return {u"query failed"_s};
        while (q.next()) {
            QStringList parts;
            for (int c = 0; c < 5; ++c)
                parts << (q.isNull(c) ? u"-"_s : q.value(c).toString());
            if (!q.isNull(5) && !q.value(5).toString().isEmpty())
                parts << q.value(5).toString();
            rows << parts.join(u' ');
        }
        return rows;
    }

    static QString screenshotFolder()
    {
        const QString build = qEnvironmentVariable("KOVA_BUILD_DIR");
        if (build.isEmpty())
            return {};
        const QString folder = build + u"/screenshots"_s;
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
        QTest::qFail(qPrintable(u"no child %1"_s.arg(name)), __FILE__, __LINE__);
    return found;
}

} // namespace kova::test
