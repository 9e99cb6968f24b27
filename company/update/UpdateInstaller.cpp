#include "company/update/UpdateInstaller.h"

#include "company/update/UpdateSignature.h"
#include "data/JobProgress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

constexpr qint64 SignatureLimit = 4096;
constexpr qint64 BlockBytes = 64 * 1024;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// rename(2): `to` is at every moment either the old file or the new one, whole.
QString renameOver(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return {};
    return u"%1 ne peut pas remplacer %2 : %3"_s.arg(from, to, systemError());
}

// Writes and syncs `data` to `path` + ".part", then renames it over `path`.
QString writeWhole(const QString& path, const QByteArray& data)
{
    QFile file(path + u".part"_s);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() ||
        !file.flush() || ::fsync(file.handle()) != 0) {
        const QString why = u"écriture de %1 impossible : %2"_s.arg(path, file.errorString());
        file.remove();
        return why;
    }
    file.close();
    const QString why = renameOver(file.fileName(), path);
    if (!why.isEmpty())
        file.remove();
    return why;
}

void removeCopy(const QString& file)
{
    QFile::remove(file);
    QFile::remove(signatureFileOf(file));
}

} // namespace

struct UpdateInstaller::Plan
{
    bool download = false; // the site's copy, downloaded into L first
    QString source;        // L or S
    QString otherCopy;     // T: the "Updates" folder that receives a copy too; empty when none
    QString version;
    qint64 factor = 1; // passes over the file's bytes, for the progress bar
};

UpdateInstaller::UpdateInstaller(const VersionGathering& gathering, std::optional<UpdateServer> server,
                                 QString serverProblem, QString publicKey, qint64 maxBytes)
    : m_gathering(gathering), m_server(std::move(server)), m_serverProblem(std::move(serverProblem)),
      m_publicKey(std::move(publicKey)), m_maxBytes(maxBytes)
{}

QString UpdateInstaller::checkCopy(const QString& file, const QString& signatureFile, const QString& version,
                                   const QByteArray& key) const
{
    QFile sigFile(signatureFile);
    if (!sigFile.exists())
        return u"sa signature %1 est absente"_s.arg(QFileInfo(sigFile).fileName());
    if (sigFile.size() > SignatureLimit || !sigFile.open(QIODevice::ReadOnly))
        return u"sa signature %1 est illisible"_s.arg(QFileInfo(sigFile).fileName());
    QString why;
    const auto signature = decodeSignature(sigFile.readAll(), &why);
    if (!signature)
        return why;
    return checkFile(file, *signature, version, key);
}

QString UpdateInstaller::checkFile(const QString& file, const QByteArray& signature, const QString& version,
                                   const QByteArray& key) const
{
    const QString why = checkFileSignature(file, signature, key);
    if (!why.isEmpty())
        return why;
    const QString found = m_gathering.fileVersion(file);
    if (found != version)
        return u"il porte la version « %1 » au lieu de %2"_s.arg(found, version);
    return {};
}

QString UpdateInstaller::copyBeside(const QString& from, const QString& to, JobProgress& progress,
                                    qint64& done) const
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly))
        return u"%1 illisible : %2"_s.arg(from, in.errorString());
    if (!QDir().mkpath(QFileInfo(to).absolutePath()) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return u"%1 ne peut pas être écrit : %2"_s.arg(to, out.errorString());
    QByteArray block(BlockBytes, Qt::Uninitialized);
    for (;;) {
        if (progress.cancelRequested()) {
            out.remove();
            return jobCancelledText();
        }
        const qint64 n = in.read(block.data(), block.size());
        if (n < 0 || (n > 0 && out.write(block.constData(), n) != n)) {
            const QString why =
                u"copie vers %1 interrompue : %2"_s.arg(to, n < 0 ? in.errorString() : out.errorString());
            out.remove();
            return why;
        }
        if (n == 0)
            break;
        done += n;
        progress.setCount(done, progress.snapshot().total);
    }
    if (!out.flush() || ::fsync(out.handle()) != 0) {
        const QString why = u"copie vers %1 interrompue : %2"_s.arg(to, systemError());
        out.remove();
        return why;
    }
    return {};
}

QString UpdateInstaller::download(const Plan& plan, const QByteArray& key, JobProgress& progress,
                                  qint64& done, bool* unverified) const
{
    if (!m_server) {
        *unverified = true;
        return m_serverProblem;
    }
    const UpdatePlaces& places = m_gathering.places();
    UpdateFetcher fetcher(*m_server);
    progress.setStep(u"Téléchargement de la signature"_s);
    const UpdateFetcher::Result sig = fetcher.get(places.siteProgramPath() + u".sig"_s, SignatureLimit);
    if (!sig.ok) {
        *unverified = sig.unverified;
        return sig.error;
    }
    QString why;
    const auto signature = decodeSignature(sig.body, &why);
    if (!signature)
        return why;

    progress.setStep(u"Téléchargement de la version %1"_s.arg(plan.version));
    if (!QDir().mkpath(QFileInfo(places.localCopy).absolutePath()))
        return u"le dossier %1 ne peut pas être créé"_s.arg(QFileInfo(places.localCopy).absolutePath());
    QFile part(places.localCopy + u".part"_s);
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return u"%1 ne peut pas être écrit : %2"_s.arg(part.fileName(), part.errorString());
    const UpdateFetcher::Result body =
        fetcher.get(places.siteProgramPath(), m_maxBytes, &part, [&](qint64 got, qint64 total) {
            progress.setCount(got, total * plan.factor);
            return !progress.cancelRequested();
        });
    part.close();
    if (!body.ok) {
        part.remove();
        *unverified = body.unverified;
        return body.error;
    }
    done = body.bytes;
    progress.setStep(u"Vérification de la signature"_s, body.bytes * plan.factor);
    progress.setCount(done, body.bytes * plan.factor);
    why = checkFile(part.fileName(), *signature, plan.version, key);
    if (!why.isEmpty()) {
        part.remove();
        return u"le fichier téléchargé est refusé et supprimé : %1"_s.arg(why);
    }
    // The signature first: a reader of L sees the old pair, or the new file with its signature.
    why = writeWhole(signatureFileOf(places.localCopy), encodeSignature(*signature));
    if (why.isEmpty())
        why = renameOver(part.fileName(), places.localCopy);
    if (!why.isEmpty())
        part.remove();
    return why;
}

InstallOutcome UpdateInstaller::install(const UpdateVersions& v, JobProgress& progress) const
{
    InstallOutcome outcome;
    const UpdatePlaces& places = m_gathering.places();
    if (!v.shouldUpdate())
        return outcome;
    outcome.version = v.apply;
    auto refuse = [&](const QString& why) {
        outcome.error = u"Mise à jour %1 refusée : %2. Le programme n'a pas été modifié."_s.arg(v.apply, why);
        return outcome;
    };
    QString why;
    const auto key = decodePublicKey(m_publicKey, &why);
    if (!key)
        return refuse(why);
    if (!QFileInfo(places.programFile).isFile())
        return refuse(u"le programme %1 est introuvable"_s.arg(places.programFile));
    // One replacement at a time, the program's or kova-batch's.
    QLockFile lock(places.programFile + u".update.lock"_s);
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return refuse(u"une autre mise à jour est en cours sur ce poste"_s);

    Plan plan;
    plan.version = v.apply;
    if (v.apply == v.updates) {
        plan.source = places.localCopy;
        if (isVersionGreater(v.updates, v.server) && places.serverIsOtherMachine)
            plan.otherCopy = places.serverCopy;
    } else if (v.apply == v.server) {
        plan.source = places.serverCopy;
        if (isVersionGreater(v.server, v.updates))
            plan.otherCopy = places.localCopy;
    } else {
        plan.download = true;
        plan.source = places.localCopy;
        if (isVersionGreater(v.site, v.server) && places.serverIsOtherMachine)
            plan.otherCopy = places.serverCopy;
    }
    plan.factor = (plan.download ? 2 : 1) + (plan.otherCopy.isEmpty() ? 0 : 1);
    outcome.source = plan.source;

    qint64 done = 0;
    if (plan.download) {
        why = download(plan, *key, progress, done, &outcome.serverUnverified);
        if (!why.isEmpty())
            return refuse(why);
    } else {
        progress.setStep(u"Vérification de la signature"_s);
        why = checkCopy(plan.source, signatureFileOf(plan.source), plan.version, *key);
        if (!why.isEmpty()) {
            // A copy of our own folder goes; the server's is left to the server.
            if (plan.source == places.localCopy) {
                removeCopy(plan.source);
                return refuse(u"la copie %1 est refusée et supprimée : %2"_s.arg(plan.source, why));
            }
            return refuse(u"la copie du serveur %1 est refusée : %2"_s.arg(plan.source, why));
        }
    }
    const qint64 size = QFileInfo(plan.source).size();
    const qint64 total = size * plan.factor;

    progress.setStep(u"Copie de la version %1 à côté du programme"_s.arg(plan.version), total);
    progress.setCount(done, total);
    const QString fresh = places.newCopy();
    why = copyBeside(plan.source, fresh, progress, done);
    if (!why.isEmpty())
        return refuse(why);
    if (!QFile::setPermissions(fresh, QFileInfo(places.programFile).permissions() | QFile::ExeOwner |
                                          QFile::ReadOwner | QFile::WriteOwner)) {
        QFile::remove(fresh);
        return refuse(u"%1 ne peut pas être rendu exécutable"_s.arg(fresh));
    }
    // Checked again where it lies: what is renamed in is what was verified.
    why = checkCopy(fresh, signatureFileOf(plan.source), plan.version, *key);
    if (!why.isEmpty()) {
        QFile::remove(fresh);
        return refuse(u"la copie écrite à côté du programme est refusée : %1"_s.arg(why));
    }

    if (!plan.otherCopy.isEmpty()) {
        progress.setStep(u"Copie pour les autres postes vers %1"_s.arg(plan.otherCopy), total);
        progress.setCount(done, total);
        const QString part = plan.otherCopy + u".part"_s;
        QFile sig(signatureFileOf(plan.source));
        QByteArray signature;
        if (sig.open(QIODevice::ReadOnly))
            signature = sig.readAll();
        QString copyProblem = copyBeside(plan.source, part, progress, done);
        if (copyProblem.isEmpty())
            copyProblem = writeWhole(signatureFileOf(plan.otherCopy), signature);
        if (copyProblem.isEmpty())
            copyProblem = renameOver(part, plan.otherCopy);
        if (!copyProblem.isEmpty()) {
            QFile::remove(part);
            outcome.notes << u"Copie non laissée dans %1 : %2"_s.arg(plan.otherCopy, copyProblem);
        }
    }

    progress.setStep(u"Remplacement du programme"_s, total);
    progress.setCount(total, total);
    // The previous program stays as P.bak; P itself is never missing.
    const QString previous = places.previousCopy();
    QFile::remove(previous);
    if (::link(QFile::encodeName(places.programFile).constData(), QFile::encodeName(previous).constData()) !=
            0 &&
        !QFile::copy(places.programFile, previous)) {
        QFile::remove(fresh);
        return refuse(u"l'ancien programme ne peut pas être gardé en %1"_s.arg(previous));
    }
    why = renameOver(fresh, places.programFile);
    if (!why.isEmpty()) {
        QFile::remove(fresh);
        return refuse(why);
    }
    outcome.installed = true;
    return outcome;
}

} // namespace kova
