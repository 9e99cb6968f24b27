#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace kova {

class TData1;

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
    bool prepareEmptyDatabase(QString* error);
    // The database file opens on the local server and holds the program's tables; the
    // file is never changed. False with a French reason.
    bool checkDatabase(const QString& file, QString* error);
    // The store's Firebird list names this folder's database (replacing its first entry).
    bool registerDatabase(QString* error);

    bool prepareAll(QString* error);

    QStringList removedLeftovers;

private:
    bool packEmptyDatabase(QString* error);

    TData1& m_data;
};

} // namespace kova
