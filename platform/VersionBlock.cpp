#include "platform/VersionBlock.h"

#include "platform/ElfSections.h"

#include <QFile>

namespace kova {

namespace {
// Built at run time so that this reader does not carry the marker itself.
QByteArray marker()
{
    QByteArray m("KOVA-VERSION-BLOCK");
    m.prepend('\x01');
    m.append('\x02');
    return m;
}

constexpr qsizetype MaxBody = 4096;

// The first block that starts in [from, to): windows overlap by the longest block, so a
// block across two windows is read whole from the first.
std::optional<VersionInfo> scan(QIODevice& file, qint64 from, qint64 to)
{
    const QByteArray begin = marker();
    const qint64 overlap = begin.size() + MaxBody + 1;
    for (qint64 at = from; at < to; at += VersionScanWindow) {
        if (!file.seek(at))
            return std::nullopt;
        const QByteArray window = file.read(qMin(VersionScanWindow + overlap, to - at));
        if (window.isEmpty())
            return std::nullopt;
        const qsizetype found = window.indexOf(begin);
        if (found >= 0 && found < VersionScanWindow)
            return parseVersionBlock(window.mid(found));
    }
    return std::nullopt;
}
} // namespace

VersionInfo parseVersionBlock(const QByteArray& content)
{
    VersionInfo info;
    const QByteArray begin = marker();
    const qsizetype at = content.indexOf(begin);
    if (at < 0)
        return info;
    const qsizetype start = at + begin.size();
    const qsizetype end = content.indexOf('\x03', start);
    if (end < 0 || end - start > MaxBody)
        return info;
    const QString body = QString::fromUtf8(content.mid(start, end - start));
    for (const QString& line : body.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString name = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (name == u"ProductVersion")
            info.productVersion = value;
        else if (name == u"FileVersion")
            info.fileVersion = value;
        else
            info.strings.insert(name, value);
    }
    return info;
}

VersionInfo readVersionBlock(QIODevice& file)
{
    for (const char* section : {VersionSection, ".rodata"}) {
        if (const auto range = elfSection(file, section))
            if (const auto info = scan(file, range->offset, range->offset + range->size))
                return *info;
    }
    return scan(file, 0, file.size()).value_or(VersionInfo{});
}

VersionInfo readVersionBlockFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readVersionBlock(file);
}

} // namespace kova
