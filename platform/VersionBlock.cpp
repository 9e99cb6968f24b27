#include "platform/VersionBlock.h"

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
    if (end < 0 || end - start > 4096)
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

VersionInfo readVersionBlockFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseVersionBlock(file.readAll());
}

} // namespace kova
