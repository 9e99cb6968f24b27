#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <future>

namespace kova {

class TData1;
struct Settings;

// Makes `path` and its missing parents as folders the database server can write in: each
// takes the group and the mode of `model` (a folder the server already writes in, such as
// the program folder). False with a French reason.
bool makeFolderLike(const QString& path, const QString& model, QString* error);

// Prepares a program folder as a first start does: the private document folder with
// the connection store, "ARCHIVE" with the packed empty database, "Updates", and the
// working database restored from the empty one.
class FolderSetup
{
public:
    explicit FolderSetup(TData1& data);

    std::function<void(const QString&)> report = [](const QString&) {};

    bool prepareDocFolder(QString* error); // first start: "KOVA_DOC" and the store
    // "ARCHIVE" and "Updates"; then the leftovers of interrupted backups and restores are
    // removed, each reported and its path kept in `removedLeftovers`.
    bool prepareFolders(QString* error);
    // "ARCHIVE/VIDE.zip" when missing; then the empty database when its file is missing,
    // or a check of the file that is there (it must open and hold the program's tables).
    // With `check`, a file that is there is checked on a thread of its own, whose
    // reason (empty when the file is fine) `check` receives.
    bool prepareEmptyDatabase(QString* error, std::future<QString>* check = nullptr);
    // The database file opens on the local server and holds the program's tables; the
    // file is never changed. False with a French reason.
    bool checkDatabase(const QString& file, QString* error);
    // The same check with the logins of `settings`, on any thread: the reason, empty
    // when the file is fine.
    static QString databaseProblem(const QString& file, const Settings& settings);
    // What is reported of a database file found fine.
    static QString checkedDatabaseReport();
    // The store's Firebird list names this folder's database (replacing its first entry).
    bool registerDatabase(QString* error);

    bool prepareAll(QString* error);

    QStringList removedLeftovers;

private:
    bool packEmptyDatabase(QString* error);

    TData1& m_data;
};

} // namespace kova
