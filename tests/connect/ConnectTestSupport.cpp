#include "tests/connect/ConnectTestSupport.h"

#include "data/connect/MotileThread.h"
#include "data/connect/TF_Connecter.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTcpSocket>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace kova::test {

Listener::Listener(const QString& address, quint16 port)
{
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++m_connections;
            socket->abort();
            socket->deleteLater();
        }
    });
    m_server.listen(QHostAddress(address), port);
}

std::vector<std::unique_ptr<Listener>> listenersOnCommonPort(const QStringList& addresses)
{
    // The first address picks a free port; the others must take the same one.
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::vector<std::unique_ptr<Listener>> listeners;
        listeners.push_back(std::make_unique<Listener>(addresses.first()));
        if (!listeners.front()->isListening())
            return {};
        const quint16 port = listeners.front()->port();
        bool all = true;
        for (qsizetype i = 1; i < addresses.size() && all; ++i) {
            listeners.push_back(std::make_unique<Listener>(addresses[i], port));
            all = listeners.back()->isListening();
        }
        if (all)
            return listeners;
    }
    return {};
}

namespace {

QHash<QString, QString> readKeyValues(const QString& path)
{
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            values.insert(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    return values;
}

QString writerFile()
{
    const QString explicitFile = qEnvironmentVariable("KOVA_REMOTE_WRITER_FILE");
    if (!explicitFile.isEmpty())
        return explicitFile;
    return qEnvironmentVariable("KOVA_BUILD_DIR") + u"/test-secrets/mariadb-writer.conf"_s;
}

} // namespace

RemoteTable::RemoteTable()
    : m_connectionName(u"remote_writer_%1"_s.arg(QRandomGenerator::global()->generate64(), 0, 16)),
      m_prefix(u"test-%1-"_s.arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')))
{
    const Settings settings = machineSettings();
    m_reader = {settings.remoteHost, settings.remotePort, settings.remoteDatabase, settings.remoteUser,
                settings.remotePassword};
    const QString path = writerFile();
    const QHash<QString, QString> login = readKeyValues(path);
    if (login.value(u"user"_s).isEmpty()) {
        m_error = u"no writer login in %1: the test command starts MariaDB (scripts/mariadb.sh)"_s.arg(path);
        return;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QMYSQL"_s, m_connectionName);
    db.setHostName(login.value(u"host"_s));
    db.setPort(login.value(u"port"_s).toInt());
    db.setDatabaseName(login.value(u"database"_s));
    db.setUserName(login.value(u"user"_s));
    db.setPassword(login.value(u"password"_s));
    if (!db.open()) {
        m_error = u"MariaDB on %1:%2 refuses the writer: %3"_s.arg(
            login.value(u"host"_s), login.value(u"port"_s), db.lastError().text());
        return;
    }
    m_valid = true;
}

RemoteTable::~RemoteTable()
{
    if (m_valid)
        removeSites();
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

QSqlDatabase RemoteTable::writer() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool RemoteTable::addSite(const QString& name, const QString& user, const QString& password,
                          const QVariant& ip, const QString& logiciel, const QDateTime& tempEntree)
{
    QSqlQuery q(writer());
    q.prepare(u"INSERT INTO ip (name, user1, password, ip, port, Logiciel, temp_entree, Bloque)"
              u" VALUES (?, ?, ?, ?, '1433', ?, ?, 0)"_s);
    q.addBindValue(siteName(name));
    q.addBindValue(user);
    q.addBindValue(password);
    q.addBindValue(ip);
    q.addBindValue(logiciel);
    q.addBindValue(tempEntree);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return false;
    }
    return true;
}

void RemoteTable::removeSites()
{
    QSqlQuery q(writer());
    q.prepare(u"DELETE FROM ip WHERE name LIKE ?"_s);
    q.addBindValue(m_prefix + u'%');
    q.exec();
}

ConnecterFixture::ConnecterFixture()
{
    if (!database.isValid()) {
        m_error = database.error();
        return;
    }
    data = std::make_unique<TData1>(database.settings(), platform, prompt, ProgramFolder(database.folder()));
    const QString storeFile = storeDir.filePath(u"Connection.Kova"_s);
    const QString password = database.settings().storePassword;
    QString why;
    if (!ConnectionStore::createInitial(storeFile, password, &why) ||
        !store.open(storeFile, password, &why) || !store.addDatabase(u"FB"_s, database.file(), &why)) {
        m_error = why;
        return;
    }
    VersionInfo version;
    version.productVersion = u"22.0.0.4"_s;
    version.strings.insert(u"MAJ"_s, u"15/12/2026"_s);
    platform.versions.insert(programFile(), version);
}

ConnecterFixture::~ConnecterFixture()
{
    data.reset();
}

QString ConnecterFixture::programFile() const
{
    return database.folder() + u"/KOVA_ZEVIZEDEZ.exe"_s;
}

bool chooseKind(TF_Connecter& dialog, const QString& kind)
{
    auto* grid = dialog.findChild<QTableWidget*>(u"G_BASE_DONNEE"_s);
    if (!grid)
        return false;
    const QList<QTableWidgetItem*> items = grid->findItems(kind, Qt::MatchExactly);
    if (items.isEmpty())
        return false;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(items.first()).center());
    return dialog.currentKind() == kind;
}

bool waitForProbesToEnd(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (TMotileThread::instances() > 0 && timer.elapsed() < timeoutMs)
        QTest::qWait(20);
    return TMotileThread::instances() == 0;
}

} // namespace kova::test
