#include "company/update/UpdateVersions.h"

#include "company/update/VersionList.h"
#include "data/ProgramFolder.h"
#include "platform/Platform.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kova {

namespace {
constexpr qint64 VersionListLimit = 64 * 1024;
const QString ShareName = u"KOVA_ZEVIZEDEZ"_s;
} // namespace

QString UpdateVersions::siteFailure() const
{
    if (!siteUnverified)
        return {};
    return u"le serveur de mises à jour n'a pas pu être vérifié : %1"_s.arg(siteProblem);
}

bool UpdatePlaces::isOtherMachine(const QString& server)
{
    const QString s = server.trimmed();
    return !s.isEmpty() && s != u"." && s != u"127.0.0.1" &&
           s.compare(u"localhost", Qt::CaseInsensitive) != 0;
}

UpdatePlaces UpdatePlaces::make(Platform& platform, const ProgramFolder& folder, const QString& server)
{
    UpdatePlaces places;
    places.programName = u"KOVA_ZEVIZEDEZ"_s + platform.executableSuffix();
    places.programFile = folder.path() + places.programName;
    places.localCopy = folder.updatesFolder() + u'/' + places.programName;
    // The server shares its program folder under the folder's name, assumed KOVA_ZEVIZEDEZ.
    const QString share =
        server.trimmed().isEmpty() ? QString() : platform.networkFolder(server.trimmed(), ShareName);
    if (!share.isEmpty()) {
        const QChar separator = share.startsWith(u"\\\\"_s) ? u'\\' : u'/';
        places.serverCopy = share + separator + u"Updates"_s + separator + places.programName;
    }
    places.serverIsOtherMachine = isOtherMachine(server);
    return places;
}

VersionGathering::VersionGathering(Platform& platform, UpdatePlaces places,
                                   std::optional<UpdateServer> server, QString serverProblem)
    : m_platform(platform), m_places(std::move(places)), m_server(std::move(server)),
      m_serverProblem(std::move(serverProblem))
{}

QString VersionGathering::fileVersion(const QString& path) const
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    return normalizedVersion(m_platform.readVersionInfo(path).fileVersion);
}

UpdateVersions VersionGathering::gather(bool removePreviousCopy) const
{
    if (beforeGather)
        beforeGather();
    if (removePreviousCopy && QFileInfo::exists(m_places.previousCopy()))
        QFile::remove(m_places.previousCopy());

    UpdateVersions v;
    v.application = fileVersion(m_places.programFile);
    v.updates = fileVersion(m_places.localCopy);
    v.server = fileVersion(m_places.serverCopy);

    if (!m_server) {
        v.siteProblem = m_serverProblem;
        v.siteUnverified = true;
    } else if (!m_platform.hasInternetConnection()) {
        v.siteProblem = u"ce poste n'a pas de connexion à internet"_s;
        v.siteUnverified = true;
    } else {
        UpdateFetcher fetcher(*m_server);
        const UpdateFetcher::Result list = fetcher.get(UpdatePlaces::versionListPath(), VersionListLimit);
        if (!list.ok) {
            v.siteProblem = list.error;
            v.siteUnverified = true;
        } else if (const auto entry = findSiteEntry(list.body, m_places.programName, &v.siteProblem)) {
            v.site = entry->version;
            v.siteDate = entry->date;
        }
    }
    v.apply = newestVersion({v.application, v.updates, v.server, v.site});
    return v;
}

} // namespace kova
