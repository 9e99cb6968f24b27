#include "sheets/read/XlsxParts.h"

#include "sheets/read/ScannedPart.h"
#include "sheets/read/SheetMessages.h"
#include "sheets/read/SheetReader.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <zip.h>

#include <functional>

namespace kova::sheets::xlsx {

using namespace Qt::StringLiterals;

namespace {

QString zipReason(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return u"archive zip endommagée (%1)"_s.arg(text);
}

QString attribute(const QXmlStreamReader& xml, const QString& name)
{
    return xml.attributes().value(name).toString();
}

// Reads a whole part, handing each token to onToken, which returns false with a reason to stop.
bool parsePart(const ZipArchive& zip, const QString& name, qint64 maxBytes,
               const std::function<bool(QXmlStreamReader&, QXmlStreamReader::TokenType, QString*)>& onToken,
               QString* reason)
{
    XmlPart part(zip, name, maxBytes);
    if (!part.open()) {
        *reason = part.error();
        return false;
    }
    for (;;) {
        const QXmlStreamReader::TokenType token = part.next();
        if (token == QXmlStreamReader::EndDocument)
            return true;
        if (token == QXmlStreamReader::Invalid) {
            *reason = part.error();
            return false;
        }
        if (!onToken(part.xml(), token, reason))
            return false;
    }
}

// The rels part that belongs to a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
QString relsPartOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + u"_rels/"_s + part.mid(slash + 1) + u".rels"_s;
}

QString resolveTarget(const QString& sourcePart, const QString& target)
{
    QString path = QUrl::fromPercentEncoding(target.toUtf8());
    if (path.startsWith(u'/'))
        path = path.mid(1);
    else
        path = sourcePart.left(sourcePart.lastIndexOf(u'/') + 1) + path;
    path = QDir::cleanPath(path);
    return path.startsWith(u"../"_s) || path == u".."_s ? QString() : path;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool isTrue(QStringView value)
{
    return value == u"1"_s || value == u"true"_s;
}

} // namespace

std::unique_ptr<ZipArchive> ZipArchive::open(const QString& path, QString* reason)
{
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip) {
        *reason = zipReason(code);
        return nullptr;
    }
    return std::unique_ptr<ZipArchive>(new ZipArchive(zip, {}));
}

std::unique_ptr<ZipArchive> ZipArchive::fromBytes(QByteArray bytes, QString* reason)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!zip) {
        if (source)
            zip_source_free(source);
        *reason = zipReason(zip_error_code_zip(&error));
        zip_error_fini(&error);
        return nullptr;
    }
    zip_error_fini(&error);
    return std::unique_ptr<ZipArchive>(new ZipArchive(zip, std::move(bytes)));
}

ZipArchive::~ZipArchive()
{
    zip_discard(m_zip);
}

bool ZipArchive::contains(const QString& name) const
{
    return !name.isEmpty() && zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

PartStream::PartStream(const ZipArchive& zip, QString name, qint64 maxBytes)
    : m_zip(zip), m_name(std::move(name)), m_maxBytes(maxBytes)
{}

PartStream::~PartStream()
{
    if (m_file)
        zip_fclose(m_file);
}

bool PartStream::open()
{
    const zip_int64_t index = zip_name_locate(m_zip.handle(), m_name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0) {
        m_error = u"la partie %1 manque dans l'archive"_s.arg(m_name);
        return false;
    }
    m_file = zip_fopen_index(m_zip.handle(), zip_uint64_t(index), 0);
    if (!m_file) {
        m_error = u"la partie %1 ne s'ouvre pas (%2)"_s.arg(m_name,
                                                            QString::fromUtf8(zip_strerror(m_zip.handle())));
        return false;
    }
    return true;
}

qint64 PartStream::read(char* buffer, qint64 size)
{
    if (!m_error.isEmpty())
        return -1;
    const zip_int64_t n = zip_fread(m_file, buffer, zip_uint64_t(size));
    if (n < 0) {
        m_error = u"la partie %1 est illisible, archive zip endommagée (%2)"_s.arg(
            m_name, QString::fromUtf8(zip_file_strerror(m_file)));
        return -1;
    }
    m_read += n;
    if (m_read > m_maxBytes) {
        m_error = u"la partie %1 dépasse %2 octets une fois décompressée"_s.arg(m_name, grouped(m_maxBytes));
        return -1;
    }
    return n;
}

XmlPart::XmlPart(const ZipArchive& zip, QString name, qint64 maxBytes)
    : m_stream(zip, std::move(name), maxBytes)
{}

bool XmlPart::open()
{
    if (m_stream.open())
        return true;
    m_error = m_stream.error();
    return false;
}

bool XmlPart::feed()
{
    char buffer[64 * 1024];
    const qint64 n = m_stream.read(buffer, sizeof buffer);
    if (n < 0) {
        m_error = m_stream.error();
        return false;
    }
    m_atEnd = n == 0;
    if (n > 0)
        m_xml.addData(QByteArray(buffer, qsizetype(n)));
    return true;
}

QXmlStreamReader::TokenType XmlPart::next()
{
    if (!m_error.isEmpty())
        return QXmlStreamReader::Invalid;
    for (;;) {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        if (token != QXmlStreamReader::Invalid)
            return token;
        if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !m_atEnd) {
            if (!feed())
                return QXmlStreamReader::Invalid;
            continue;
        }
        if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            m_error = truncatedPart(name());
        else
            m_error = invalidXml(name(), m_xml.lineNumber(), m_xml.columnNumber(), m_xml.errorString());
        return QXmlStreamReader::Invalid;
    }
}

QString SharedStrings::at(qsizetype index) const
{
    const qsizetype from = index > 0 ? m_ends.at(index - 1) : 0;
    return m_chars.mid(from, m_ends.at(index) - from);
}

void SharedStrings::append(QStringView text)
{
    m_chars.append(text);
    m_ends.append(m_chars.size());
}

bool readRelationships(const ZipArchive& zip, const QString& sourcePart, QHash<QString, Relationship>* rels,
                       QString* reason)
{
    const QString name = relsPartOf(sourcePart);
    if (!zip.contains(name))
        return true;
    return parsePart(
        zip, name, kMaxSmallPartBytes,
        [&](QXmlStreamReader& xml, QXmlStreamReader::TokenType token, QString*) {
            if (token != QXmlStreamReader::StartElement || xml.name() != u"Relationship"_s ||
                attribute(xml, u"TargetMode"_s) == u"External"_s)
                return true;
            const QString type = attribute(xml, u"Type"_s);
            const QString target = resolveTarget(sourcePart, attribute(xml, u"Target"_s));
            if (!target.isEmpty())
                rels->insert(attribute(xml, u"Id"_s), {type.mid(type.lastIndexOf(u'/') + 1), target});
            return true;
        },
        reason);
}

bool readWorkbook(const ZipArchive& zip, WorkbookInfo* info, QString* reason)
{
    QHash<QString, Relationship> packageRels;
    if (!readRelationships(zip, QString(), &packageRels, reason))
        return false;
    for (const Relationship& rel : std::as_const(packageRels))
        if (rel.type == u"officeDocument"_s)
            info->workbookPart = rel.target;
    if (!zip.contains(info->workbookPart))
        info->workbookPart = u"xl/workbook.xml"_s;
    if (!zip.contains(info->workbookPart)) {
        *reason = u"l'archive zip ne contient pas de classeur (xl/workbook.xml)"_s;
        return false;
    }

    struct Sheet
    {
        QString id;
        bool hidden;
    };
    QList<Sheet> sheets;
    const bool parsed = parsePart(
        zip, info->workbookPart, kMaxSmallPartBytes,
        [&](QXmlStreamReader& xml, QXmlStreamReader::TokenType token, QString*) {
            if (token != QXmlStreamReader::StartElement)
                return true;
            if (xml.name() == u"workbookPr"_s) {
                info->date1904 = isTrue(xml.attributes().value(u"date1904"_s));
            } else if (xml.name() == u"sheet"_s) {
                QString id;
                for (const QXmlStreamAttribute& a : xml.attributes())
                    if (a.name() == u"id"_s && a.namespaceUri().endsWith(u"relationships"_s))
                        id = a.value().toString();
                const QString state = attribute(xml, u"state"_s);
                sheets.append({id, state == u"hidden"_s || state == u"veryHidden"_s});
            }
            return true;
        },
        reason);
    if (!parsed)
        return false;

    QHash<QString, Relationship> rels;
    if (!readRelationships(zip, info->workbookPart, &rels, reason))
        return false;
    for (bool visibleOnly : {true, false}) {
        for (const Sheet& sheet : std::as_const(sheets)) {
            const auto rel = rels.constFind(sheet.id);
            if (rel != rels.cend() && rel->type == u"worksheet"_s && !(visibleOnly && sheet.hidden)) {
                info->sheetPart = rel->target;
                break;
            }
        }
        if (!info->sheetPart.isEmpty())
            break;
    }
    if (info->sheetPart.isEmpty()) {
        *reason = u"le classeur ne contient aucune feuille de calcul"_s;
        return false;
    }
    const QString folder = info->workbookPart.left(info->workbookPart.lastIndexOf(u'/') + 1);
    for (const Relationship& rel : std::as_const(rels)) {
        if (rel.type == u"sharedStrings"_s)
            info->sharedStringsPart = rel.target;
        else if (rel.type == u"styles"_s)
            info->stylesPart = rel.target;
    }
    if (!zip.contains(info->sharedStringsPart))
        info->sharedStringsPart =
            zip.contains(folder + u"sharedStrings.xml"_s) ? folder + u"sharedStrings.xml"_s : QString();
    if (!zip.contains(info->stylesPart))
        info->stylesPart = zip.contains(folder + u"styles.xml"_s) ? folder + u"styles.xml"_s : QString();
    return true;
}

bool readStyles(const ZipArchive& zip, const QString& part, QList<bool>* dateStyles, QString* reason)
{
    QHash<int, QString> codes;
    QList<int> formats; // numFmtId of each cell style, in order
    int depthInCellXfs = 0;
    const bool parsed = parsePart(
        zip, part, kMaxSmallPartBytes,
        [&](QXmlStreamReader& xml, QXmlStreamReader::TokenType token, QString* why) {
            if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs"_s)
                depthInCellXfs = 0;
            if (token != QXmlStreamReader::StartElement)
                return true;
            if (xml.name() == u"cellXfs"_s) {
                depthInCellXfs = 1;
            } else if (xml.name() == u"numFmt"_s) {
                codes.insert(attribute(xml, u"numFmtId"_s).toInt(), attribute(xml, u"formatCode"_s));
            } else if (xml.name() == u"xf"_s && depthInCellXfs) {
                if (formats.size() >= 1'000'000) {
                    *why = u"la partie %1 déclare plus d'un million de styles"_s.arg(part);
                    return false;
                }
                formats.append(attribute(xml, u"numFmtId"_s).toInt());
            }
            return true;
        },
        reason);
    if (!parsed)
        return false;
    dateStyles->clear();
    dateStyles->reserve(formats.size());
    for (int id : std::as_const(formats))
        dateStyles->append(isDateFormat(id, codes.value(id)));
    return true;
}

bool readSharedStrings(const ZipArchive& zip, const QString& part, SharedStrings* strings, QString* reason)
{
    ScannedPart scanned(zip, part, kMaxSharedStringsBytes);
    if (!scanned.open()) {
        *reason = scanned.error();
        return false;
    }
    const XmlScanner& xml = scanned.scanner();
    QByteArray current; // the UTF-8 of the <si> being read
    qsizetype total = 0;
    int phonetic = 0;    // inside <rPh>: reading aids, not part of the text
    bool inText = false; // inside a <t> of the text
    for (;;) {
        switch (scanned.next()) {
        case XmlScanner::Token::Invalid:
            *reason = scanned.error();
            return false;
        case XmlScanner::Token::EndDocument:
            return true;
        case XmlScanner::Token::StartElement:
            if (xml.name() == "si") {
                current.clear();
                phonetic = 0;
            } else if (xml.name() == "rPh") {
                ++phonetic;
            } else if (xml.name() == "t") {
                inText = phonetic == 0;
            }
            break;
        case XmlScanner::Token::Text:
            if (inText) {
                current += xml.text();
                if (current.size() > kMaxCellChars && QString::fromUtf8(current).size() > kMaxCellChars) {
                    *reason = u"un texte partagé dépasse %1 caractères"_s.arg(grouped(kMaxCellChars));
                    return false;
                }
            }
            break;
        case XmlScanner::Token::EndElement:
            if (xml.name() == "t") {
                inText = false;
            } else if (xml.name() == "rPh") {
                --phonetic;
            } else if (xml.name() == "si") {
                const QString text = QString::fromUtf8(current);
                total += text.size();
                if (strings->size() >= kMaxSharedStrings || total > kMaxSharedChars) {
                    *reason = u"la table des textes partagés dépasse %1 textes ou %2 caractères"_s.arg(
                        grouped(kMaxSharedStrings), grouped(kMaxSharedChars));
                    return false;
                }
                strings->append(unescapeText(text));
            }
            break;
        }
    }
}

QString truncatedPart(const QString& part)
{
    return u"la partie %1 s'arrête avant la fin de son XML (fichier tronqué)"_s.arg(part);
}

QString invalidXml(const QString& part, qint64 line, qint64 column, const QString& why)
{
    return u"XML invalide dans la partie %1 (texte XML ligne %2, caractère %3 : %4)"_s.arg(part)
        .arg(line)
        .arg(column)
        .arg(why);
}

bool isDateFormat(int id, const QString& code)
{
    if (code.isEmpty())
        return (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
    // A date or time part (d, m, y, h, s) outside quoted text, [colour] or [$-locale] brackets,
    // escaped characters (\x) and the spacing and fill characters (_x, *x).
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            quoted = c != u'"';
            continue;
        }
        switch (c.unicode()) {
        case u'"':
            quoted = true;
            break;
        case u'\\':
        case u'_':
        case u'*':
            ++i;
            break;
        case u'[':
            while (i < code.size() && code.at(i) != u']')
                ++i;
            break;
        default:
            if (QStringView(u"dmyhsDMYHS").contains(c))
                return true;
        }
    }
    return false;
}

QString unescapeText(const QString& text)
{
    qsizetype at = text.indexOf(u"_x"_s);
    if (at < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (; at >= 0; at = text.indexOf(u"_x"_s, at)) {
        ushort code = 0;
        bool escape = at + 6 < text.size() && text.at(at + 6) == u'_';
        for (qsizetype i = at + 2; escape && i < at + 6; ++i) {
            const int digit = hexDigit(text.at(i));
            escape = digit >= 0;
            code = ushort(code * 16 + digit);
        }
        if (!escape) {
            ++at;
            continue;
        }
        out += QStringView(text).mid(from, at - from);
        out += QChar(code);
        at += 7;
        from = at;
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace kova::sheets::xlsx
