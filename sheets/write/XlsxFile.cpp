#include "sheets/write/XlsxFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

namespace kova::sheets {

XlsxFile::XlsxFile(const QString& target, bool constantMemory) : m_target(target)
{
    if (!m_work.isValid()) {
        m_error = u"pas de dossier temporaire : %1"_s.arg(m_work.errorString());
        return;
    }
    // Beside the target, so that the final move stays on one file system.
    const QFileInfo info(target);
    if (!info.absoluteDir().exists()) {
        m_error = u"impossible d'écrire %1 : le dossier n'existe pas"_s.arg(QDir::toNativeSeparators(target));
        return;
    }
    m_scratch = info.absoluteDir().filePath(
        u".%1.%2.tmp"_s.arg(info.fileName())
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    m_workPath = QFile::encodeName(m_work.path());
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    options.tmpdir = m_workPath.data();
    m_book = workbook_new_opt(QFile::encodeName(m_scratch).constData(), &options);
    if (!m_book)
        m_error = u"le classeur n'a pas pu être créé"_s;
}

XlsxFile::~XlsxFile()
{
    if (m_book) {
        // Never written: the scratch file is dropped.
        workbook_close(m_book);
        QFile::remove(m_scratch);
    }
}

bool XlsxFile::close(QString* error)
{
    auto fail = [&](const QString& why) {
        QFile::remove(m_scratch);
        if (error)
            *error = why;
        return false;
    };
    if (!m_book)
        return fail(m_error);
    const lxw_error closed = workbook_close(m_book);
    m_book = nullptr;
    if (m_status != LXW_NO_ERROR)
        return fail(
            u"le classeur n'a pas pu être rempli : %1"_s.arg(QString::fromUtf8(lxw_strerror(m_status))));
    if (closed != LXW_NO_ERROR)
        return fail(u"impossible d'écrire %1 : %2"_s.arg(QDir::toNativeSeparators(m_target),
                                                         QString::fromUtf8(lxw_strerror(closed))));
    std::error_code failure;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(m_scratch).toStdString()),
                            std::filesystem::path(QFile::encodeName(m_target).toStdString()), failure);
    if (failure)
        return fail(u"impossible d'écrire %1 : %2"_s.arg(QDir::toNativeSeparators(m_target),
                                                         QString::fromLocal8Bit(failure.message())));
    return true;
}

std::optional<lxw_datetime> toLxwDateTime(const QDateTime& moment)
{
    if (!moment.isValid())
        return std::nullopt;
    const QDate d = moment.date();
    const QTime t = moment.time();
    if (d.year() < 1900 || d.year() > 9999)
        return std::nullopt;
    return lxw_datetime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
}

} // namespace kova::sheets
