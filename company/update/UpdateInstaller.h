#pragma once

#include "company/update/UpdateVersions.h"

#include <QStringList>

namespace kova {

class JobProgress;

// What an installation did.
struct InstallOutcome
{
    bool installed = false; // the program file was replaced
    QString error;          // why nothing was replaced; empty when installed or nothing to do
    QStringList notes;      // what went wrong without stopping it (the copy left for the others)
    QString source;         // the file installed from
    QString version;
    bool serverUnverified = false; // the download failed: the server did not answer or was not trusted
};

// Replaces the program file by the newest signed copy: from the local "Updates" folder,
// from the server's, or downloaded from the update server into the local one. Every copy
// must carry a valid signature by the maker's key and the announced version; one that
// does not is refused (and deleted when it is ours), and the program file stays as it
// was. The new file is written beside the program as P.new, made executable, checked
// again, and renamed over P; the previous program stays as P.bak. The newest copy is also
// left in the other "Updates" folder, so that the other workstations find it.
// Blocking: for a worker thread or kova-batch.
class UpdateInstaller
{
public:
    static constexpr qint64 DefaultMaxBytes = 256LL * 1024 * 1024;

    UpdateInstaller(const VersionGathering& gathering, std::optional<UpdateServer> server,
                    QString serverProblem, QString publicKey, qint64 maxBytes = DefaultMaxBytes);

    InstallOutcome install(const UpdateVersions& versions, JobProgress& progress) const;

private:
    struct Plan;
    QString download(const Plan& plan, const QByteArray& key, JobProgress& progress, qint64& done,
                     bool* unverified) const;
    // Empty when `file` carries a valid signature (read from `signatureFile`) and `version`.
    QString checkCopy(const QString& file, const QString& signatureFile, const QString& version,
                      const QByteArray& key) const;
    QString checkFile(const QString& file, const QByteArray& signature, const QString& version,
                      const QByteArray& key) const;
    QString copyBeside(const QString& from, const QString& to, JobProgress& progress, qint64& done) const;

    const VersionGathering& m_gathering;
    std::optional<UpdateServer> m_server;
    QString m_serverProblem;
    QString m_publicKey;
    qint64 m_maxBytes;
};

} // namespace kova
