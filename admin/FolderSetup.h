#pragma once

#include <QString>

#include <functional>

namespace kova {

class TData1;

// Prepares a program folder as a first start does: the private document folder with
// the connection store, "ARCHIVE" with the packed empty database, "Updates", and the
// working database restored from the empty one.
class FolderSetup
{
public:
    explicit FolderSetup(TData1& data);

    std::function<void(const QString&)> report = [](const QString&) {};

    bool prepareDocFolder(QString* error);       // first start: "KOVA_DOC" and the store
    bool prepareFolders(QString* error);         // "ARCHIVE" and "Updates"
    // "ARCHIVE/VIDE.zip" when missing; then the empty database when its file is missing,
    // or a check of the file that is there (it must open and hold the program's tables).
    bool prepareEmptyDatabase(QString* error);
    // The database file opens on the local server and holds the program's tables; the
    // file is never changed. False with a French reason.
    bool checkDatabase(const QString& file, QString* error);
    // The store's Firebird list names this folder's database (replacing its first entry).
    bool registerDatabase(QString* error);

    bool prepareAll(QString* error);

private:
    bool packEmptyDatabase(QString* error);

    TData1& m_data;
};

} // namespace kova
