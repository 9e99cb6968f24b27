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
    bool prepareEmptyDatabase(QString* error);   // "ARCHIVE/VIDE.zip", then the empty database
    // The store's Firebird list names this folder's database (replacing its first entry).
    bool registerDatabase(QString* error);

    bool prepareAll(QString* error);

private:
    TData1& m_data;
};

} // namespace kova
