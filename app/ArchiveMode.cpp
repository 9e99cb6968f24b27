#include "app/ArchiveMode.h"

#include "admin/screens/TF_Liste_Archive.h"
#include "app/ArchiveBanner.h"
#include "app/TF_PRINCIPAL.h"
#include "data/TData1.h"
#include "platform/Prompt.h"

#include <QTabWidget>

namespace kova {

ArchiveMode::ArchiveMode(TData1& data, TF_PRINCIPAL& window, SqlServerExecutor& sqlServer, QObject* parent)
    : QObject(parent), m_data(data), m_window(window), m_session(data)
{
    m_session.sqlServer = &sqlServer;
    m_session.chooseArchive = [this](const QString& folder, const QString& pattern) {
        std::optional<QString> chosen =
            TF_Liste_Archive::choose(m_data.prompt(), folder, pattern, &m_window,
                                     [this, folder, pattern](QList<ArchiveEntry>* entries, QString* error) {
                                         return m_session.listArchives(folder, pattern, entries, error);
                                     });
        // The connection is closed for the restore: no screen may keep queries on it.
        QTabWidget* pages = m_window.pages();
        while (chosen && pages->count() > 1) {
            QWidget* screen = pages->widget(1);
            pages->removeTab(1);
            delete screen;
        }
        return chosen;
    };
    connect(window.archiveBanner(), &ArchiveBanner::closeRequested, this, &ArchiveMode::closeArchive);
}

void ArchiveMode::B_Restore_baseClick()
{
    const BackupOutcome opened = m_data.dialect() == Dialect::SqlServer ? m_session.Restore_base_MSSQL()
                                                                        : m_session.Restore_base_FB_Archive();
    if (!opened.ok)
        return;
    m_window.setConnectionFields(m_data.Server_kova(), m_data.databaseName());
    m_window.enterArchiveMode(m_session.bannerText());
    // The copy has its own users: the login is asked again.
    m_window.B_Changer_UtulisateurClick();
}

void ArchiveMode::closeArchive()
{
    const BackupOutcome back = m_session.returnToWorkingDatabase();
    if (!back.ok) {
        m_data.prompt().error(back.message);
        return;
    }
    m_window.setConnectionFields(m_data.Server_kova(), m_data.databaseName());
    m_window.leaveArchiveMode();
}

} // namespace kova
