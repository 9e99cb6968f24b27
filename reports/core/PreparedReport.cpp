#include "reports/core/PreparedReport.h"

#include <QDataStream>
#include <QIODevice>

using namespace Qt::StringLiterals;

namespace kova::reports {

namespace {

constexpr char Magic[] = "KOVA-ETAT";
constexpr qint32 Version = 1;
// Bounds of a file read back: a damaged or foreign file stops with an error instead of
// asking for gigabytes.
constexpr quint32 MaxItems = 5'000'000;
constexpr quint32 MaxImageBytes = 64u * 1024u * 1024u;

// Every item type is written and read by one pair of functions; lists are counted and
// read item by item, never reserved from the count a file claims.
void put(QDataStream& s, const ReportPage& p);
bool get(QDataStream& s, ReportPage& p);
void put(QDataStream& s, const QString& v)
{
    s << v;
}
void put(QDataStream& s, double v)
{
    s << v;
}
void put(QDataStream& s, int v)
{
    s << qint32(v);
}
void put(QDataStream& s, const ReportFont& f)
{
    s << f.family << f.points << f.bold << f.italic;
}
// A colour as Qt streams a QColor, so that files stay readable both ways: spec (0 none,
// 1 RGB), then alpha, red, green, blue and padding as 16-bit values.
void put(QDataStream& s, const ReportColour& c)
{
    s << qint8(c.isValid() ? 1 : 0) << quint16(0xFFFF) << quint16(c.red() * 0x101)
      << quint16(c.green() * 0x101) << quint16(c.blue() * 0x101) << quint16(0);
}
void put(QDataStream& s, const PlacedCell& c)
{
    s << c.rect << c.text << c.fullText << c.origin << qint32(c.font);
    put(s, c.ground);
    put(s, c.ink);
    s << qint32(c.align.toInt()) << c.turned << c.frame << qint32(c.image) << qint32(c.row);
}
void put(QDataStream& s, const OutlineEntry& e)
{
    s << e.text << qint32(e.level) << qint32(e.page) << e.y;
}
void put(QDataStream& s, const TableCell& c)
{
    s << c.value;
    put(s, c.ground);
    s << c.turned;
}
template <typename T> void put(QDataStream& s, const QList<T>& list)
{
    s << quint32(list.size());
    for (const T& item : list)
        put(s, item);
}
void put(QDataStream& s, const ReportPage& p)
{
    put(s, p.cells);
}

bool get(QDataStream& s, QString& v)
{
    s >> v;
    return s.status() == QDataStream::Ok;
}
bool get(QDataStream& s, double& v)
{
    s >> v;
    return s.status() == QDataStream::Ok;
}
bool get(QDataStream& s, int& v)
{
    qint32 raw = 0;
    s >> raw;
    v = raw;
    return s.status() == QDataStream::Ok;
}
bool get(QDataStream& s, ReportFont& f)
{
    s >> f.family >> f.points >> f.bold >> f.italic;
    return s.status() == QDataStream::Ok;
}
bool get(QDataStream& s, ReportColour& c)
{
    qint8 spec = 0;
    quint16 alpha = 0, red = 0, green = 0, blue = 0, pad = 0;
    s >> spec >> alpha >> red >> green >> blue >> pad;
    if (spec != 0 && spec != 1)
        return false;
    c = spec == 0 ? ReportColour() : ReportColour(red >> 8, green >> 8, blue >> 8);
    return s.status() == QDataStream::Ok;
}
bool get(QDataStream& s, PlacedCell& c)
{
    qint32 font = 0, align = 0, image = 0, row = 0;
    s >> c.rect >> c.text >> c.fullText >> c.origin >> font;
    if (!get(s, c.ground) || !get(s, c.ink))
        return false;
    s >> align >> c.turned >> c.frame >> image >> row;
    c.font = font;
    c.align = Qt::Alignment::fromInt(align);
    c.image = image;
    c.row = row;
    return s.status() == QDataStream::Ok;
}
bool get(QDataStream& s, OutlineEntry& e)
{
    qint32 level = 0, page = 0;
    s >> e.text >> level >> page >> e.y;
    e.level = level;
    e.page = page;
    return s.status() == QDataStream::Ok;
}
bool get(QDataStream& s, TableCell& c)
{
    s >> c.value;
    if (!get(s, c.ground))
        return false;
    s >> c.turned;
    return s.status() == QDataStream::Ok;
}
template <typename T> bool get(QDataStream& s, QList<T>& list)
{
    quint32 n = 0;
    s >> n;
    if (s.status() != QDataStream::Ok || n > MaxItems)
        return false;
    list.clear();
    for (quint32 i = 0; i < n; ++i) {
        T item{};
        if (!get(s, item))
            return false;
        list.append(std::move(item));
    }
    return true;
}
bool get(QDataStream& s, ReportPage& p)
{
    return get(s, p.cells);
}

bool getImages(QDataStream& s, QList<QByteArray>& images)
{
    quint32 n = 0;
    s >> n;
    if (s.status() != QDataStream::Ok || n > 1000)
        return false;
    for (quint32 i = 0; i < n; ++i) {
        quint32 size = 0;
        s >> size;
        if (s.status() != QDataStream::Ok || size > MaxImageBytes)
            return false;
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        if (s.readRawData(bytes.data(), int(size)) != int(size))
            return false;
        images.append(bytes);
    }
    return true;
}

} // namespace

QString ReportColour::name() const
{
    return u"#%1"_s.arg(m_rgb & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

QString preparedReportFilter()
{
    return u"État préparé (*.kvetat)"_s;
}

bool PreparedReport::save(QIODevice& device, QString* error) const
{
    QDataStream s(&device);
    s.setVersion(QDataStream::Qt_6_4);
    s.writeRawData(Magic, int(sizeof(Magic)));
    s << Version << pageSize;
    put(s, name);
    put(s, title);
    put(s, fonts);
    s << quint32(images.size());
    for (const QByteArray& image : images) {
        s << quint32(image.size());
        s.writeRawData(image.constData(), int(image.size()));
    }
    put(s, pages);
    put(s, outline);
    put(s, QList<QString>(table.titleLines));
    put(s, QList<QString>(table.headers));
    put(s, table.widths);
    put(s, table.rows);
    put(s, table.totals);
    put(s, table.summedColumns);
    put(s, table.moneyColumns);
    put(s, table.dateTimeColumns);
    put(s, rowCount);
    if (s.status() != QDataStream::Ok) {
        if (error)
            *error = device.errorString();
        return false;
    }
    return true;
}

std::optional<PreparedReport> PreparedReport::load(QIODevice& device, QString* error)
{
    auto bad = [error](const QString& why) -> std::optional<PreparedReport> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QDataStream s(&device);
    s.setVersion(QDataStream::Qt_6_4);
    char magic[sizeof(Magic)] = {};
    if (s.readRawData(magic, int(sizeof(Magic))) != int(sizeof(Magic)) || qstrcmp(magic, Magic) != 0)
        return bad(u"ce fichier n'est pas un état préparé"_s);
    qint32 version = 0;
    s >> version;
    if (version != Version)
        return bad(u"version d'état préparé inconnue (%1)"_s.arg(version));
    PreparedReport r;
    s >> r.pageSize;
    QList<QString> titleLines, headers;
    const bool ok = s.status() == QDataStream::Ok && get(s, r.name) && get(s, r.title) && get(s, r.fonts) &&
                    getImages(s, r.images) && get(s, r.pages) && get(s, r.outline) && get(s, titleLines) &&
                    get(s, headers) && get(s, r.table.widths) && get(s, r.table.rows) &&
                    get(s, r.table.totals) && get(s, r.table.summedColumns) && get(s, r.table.moneyColumns) &&
                    get(s, r.table.dateTimeColumns) && get(s, r.rowCount);
    if (!ok)
        return bad(u"état préparé illisible ou incomplet"_s);
    r.table.titleLines = titleLines;
    r.table.headers = headers;
    // Every index a cell holds must name something the file carries.
    for (const ReportPage& page : std::as_const(r.pages))
        for (const PlacedCell& cell : page.cells)
            if (cell.font < 0 || cell.font >= r.fonts.size() || cell.image >= r.images.size())
                return bad(u"état préparé incohérent"_s);
    return r;
}

} // namespace kova::reports
