#include "company/update/VersionNumber.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kova {

std::optional<QList<quint32>> parseVersion(const QString& text)
{
    const QStringList parts = text.trimmed().split(u'.');
    if (text.trimmed().isEmpty() || parts.size() > 4)
        return std::nullopt;
    QList<quint32> numbers;
    for (const QString& part : parts) {
        bool ok = false;
        const uint n = part.toUInt(&ok);
        // Digits only: toUInt() would also take "+1" or " 1".
        if (!ok || part.isEmpty() || n > 0xFFFF ||
            !std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        numbers << n;
    }
    while (numbers.size() < 4)
        numbers << 0;
    return numbers;
}

QString normalizedVersion(const QString& text)
{
    const auto numbers = parseVersion(text);
    if (!numbers)
        return {};
    return u"%1.%2.%3.%4"_s.arg((*numbers)[0]).arg((*numbers)[1]).arg((*numbers)[2]).arg((*numbers)[3]);
}

int compareVersions(const QString& a, const QString& b)
{
    const auto x = parseVersion(a);
    const auto y = parseVersion(b);
    if (!x || !y)
        return (x ? 1 : 0) - (y ? 1 : 0);
    for (int i = 0; i < 4; ++i) {
        if ((*x)[i] != (*y)[i])
            return (*x)[i] < (*y)[i] ? -1 : 1;
    }
    return 0;
}

QString newestVersion(const QStringList& inOrder)
{
    QString newest;
    for (const QString& version : inOrder) {
        if (compareVersions(version, newest) > 0)
            newest = version;
    }
    return newest;
}

} // namespace kova
