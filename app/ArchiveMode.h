#pragma once

#include "admin/ArchiveSession.h"

#include <QObject>

namespace kova {

class SqlServerExecutor;
class TData1;
class TF_PRINCIPAL;

// The main window's "Restauration" and the way back: an archive chosen in the archive
// list is opened as the user's copy, the window enters archive mode and asks for the
// login again; "Fermer L'Archive" returns to the working database.
class ArchiveMode : public QObject
{
    Q_OBJECT
public:
    ArchiveMode(TData1& data, TF_PRINCIPAL& window, SqlServerExecutor& sqlServer, QObject* parent = nullptr);

    ArchiveSession& session() { return m_session; }

    void B_Restore_baseClick();
    void closeArchive();

private:
    TData1& m_data;
    TF_PRINCIPAL& m_window;
    ArchiveSession m_session;
};

} // namespace kova
