#include "sheets/read/XmlScanner.h"

#include <QtTest>

#include <cstring>

using namespace kova::sheets::xlsx;
using namespace Qt::StringLiterals;

namespace {

// The document handed out chunk bytes at a time, as an inflater might cut it.
XmlScanner::Source chunked(const QByteArray& document, qsizetype chunk)
{
    return [document, chunk, at = qsizetype(0)](char* buffer, qint64 size) mutable -> qint64 {
        const qsizetype n = std::min({chunk, qsizetype(size), document.size() - at});
        std::memcpy(buffer, document.constData() + at, size_t(n));
        at += n;
        return n;
    };
}

// Every token: "<c r=A1 t=s>" (the attributes r, t, s, a, b when present), "</c>", texts in
// quotes with the pieces of one text joined, then END or ERR:truncated / ERR:malformed.
QStringList dump(XmlScanner& xml)
{
    QStringList tokens;
    QByteArray text; // the pieces of the current text, which may cut a character in two
    for (;;) {
        const XmlScanner::Token token = xml.next();
        if (token == XmlScanner::Token::Text) {
            text += xml.text();
            continue;
        }
        if (!text.isNull())
            tokens << u'"' + QString::fromUtf8(text) + u'"';
        text = QByteArray();
        switch (token) {
        case XmlScanner::Token::StartElement: {
            QString start = u"<"_s + QString::fromUtf8(xml.name());
            for (const char* name : {"r", "t", "s", "a", "b"})
                if (!xml.attribute(name).isNull())
                    start +=
                        u" %1=%2"_s.arg(QString::fromLatin1(name), QString::fromUtf8(xml.attribute(name)));
            tokens << start + u'>';
            break;
        }
        case XmlScanner::Token::EndElement:
            tokens << u"</"_s + QString::fromUtf8(xml.name()) + u'>';
            break;
        case XmlScanner::Token::Text:
            break;
        case XmlScanner::Token::EndDocument:
            tokens << u"END"_s;
            return tokens;
        case XmlScanner::Token::Invalid:
            tokens << (xml.failure() == XmlScanner::Failure::Truncated ? u"ERR:truncated"_s
                                                                       : u"ERR:malformed"_s);
            return tokens;
        }
    }
}

const QList<qsizetype> kChunks = {1, 2, 3, 7, 64, 1 << 20};

} // namespace

// The scanner of the sheet parts, fed in chunks of every size: a token, a reference or a line
// end cut between two chunks reads the same as when whole.
class TestXmlScanner : public QObject
{
    Q_OBJECT
private slots:
    void readsDocument_data();
    void readsDocument();
    void refusesDocument_data();
    void refusesDocument();
    void placesError();
    void readsLongText();
};

void TestXmlScanner::readsDocument_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("tokens");

    QTest::newRow("rows, cells, values")
        << QByteArray("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>12.5</v></c>"
                      "</row></sheetData>")
        << u"<sheetData> <row r=1> <c r=A1 t=s> <v> \"0\" </v> </c> <c r=B1> <v> \"12.5\" </v> </c> </row> "
           u"</sheetData> END"_s;
    QTest::newRow("self-closing cells")
        << QByteArray("<row><c r=\"A1\" s=\"2\" /><c r='B1'/><c\tr=\"C1\"\n/><v/></row>")
        << u"<row> <c r=A1 s=2> </c> <c r=B1> </c> <c r=C1> </c> <v> </v> </row> END"_s;
    QTest::newRow("entities and character references")
        << QByteArray("<t>L&amp;A &lt;x&gt; &quot;q&quot; &apos;a&apos; &#233;&#xE9;&#x1F600;&#65;</t>")
        << u"<t> \"L&A <x> \"q\" 'a' éé😀A\" </t> END"_s;
    QTest::newRow("references and blanks in attributes")
        << QByteArray("<c a=\"x&amp;y&#233;\" b=\"1&#10;2\t3\r\n4\"/>")
        << u"<c a=x&yé b=1\n2 3 4> </c> END"_s;
    QTest::newRow("CDATA") << QByteArray("<t>a<![CDATA[<b> &amp; ]]]]>z</t>")
                           << u"<t> \"a<b> &amp; ]]z\" </t> END"_s;
    QTest::newRow("declaration, comments, processing instructions")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<!-- avant -->"
                      "<a><!-- <b> --><?pi x?>t</a>\n<!-- après -->\n")
        << u"<a> \"t\" </a> END"_s;
    QTest::newRow("prefixes dropped")
        << QByteArray("<x:worksheet xmlns:x=\"urn:x\"><x:c x:r=\"A1\"/></x:worksheet>")
        << u"<worksheet> <c r=A1> </c> </worksheet> END"_s;
    QTest::newRow("line ends") << QByteArray("<t>a\r\nb\rc\nd&#13;</t>")
                               << u"<t> \"a\nb\nc\nd\r\" </t> END"_s;
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF<a/>") << u"<a> </a> END"_s;
    QTest::newRow("blanks inside the root are text")
        << QByteArray("<a> <b/>\n</a>") << u"<a> \" \" <b> </b> \"\n\" </a> END"_s;
    QTest::newRow("UTF-8 text") << QByteArray("<t>Élodie Dupré ÿ 中</t>")
                                << u"<t> \"Élodie Dupré ÿ 中\" </t> END"_s;
}

void TestXmlScanner::readsDocument()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, tokens);
    for (qsizetype chunk : kChunks) {
        XmlScanner scanner(chunked(xml, chunk));
        QCOMPARE(dump(scanner).join(u' '), tokens);
    }
}

void TestXmlScanner::refusesDocument_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("reason");

    QTest::newRow("end tag of another element")
        << QByteArray("<a><v>1</c></a>") << u"ERR:malformed"_s << u"</c> ferme <v>"_s;
    QTest::newRow("end inside an element") << QByteArray("<a><v>1") << u"ERR:truncated"_s << QString();
    QTest::newRow("end inside a tag") << QByteArray("<a><c r=\"A1") << u"ERR:truncated"_s << QString();
    QTest::newRow("end inside a reference") << QByteArray("<a>x&am") << u"ERR:truncated"_s << QString();
    QTest::newRow("empty document") << QByteArray() << u"ERR:truncated"_s << QString();
    QTest::newRow("unknown entity") << QByteArray("<a>&nbsp;</a>") << u"ERR:malformed"_s << u"&nbsp;"_s;
    QTest::newRow("reference to no character")
        << QByteArray("<a>&#0;</a>") << u"ERR:malformed"_s << u"&#0;"_s;
    QTest::newRow("reference to a surrogate")
        << QByteArray("<a>&#xD800;</a>") << u"ERR:malformed"_s << u"&#xD800;"_s;
    QTest::newRow("ampersand alone") << QByteArray("<a>a & b</a>") << u"ERR:malformed"_s << u"« & »"_s;
    QTest::newRow("duplicate attribute")
        << QByteArray("<a r=\"1\" r=\"2\"/>") << u"ERR:malformed"_s << u"attribut r en double"_s;
    QTest::newRow("attribute without quotes")
        << QByteArray("<a r=1/>") << u"ERR:malformed"_s << u"sans guillemets"_s;
    QTest::newRow("attributes not apart")
        << QByteArray("<a r=\"1\"t=\"2\"/>") << u"ERR:malformed"_s << u"attribut mal formé"_s;
    QTest::newRow("less-than in an attribute")
        << QByteArray("<a r=\"<\"/>") << u"ERR:malformed"_s << u"« < »"_s;
    QTest::newRow("DOCTYPE") << QByteArray("<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>") << u"ERR:malformed"_s
                             << u"DOCTYPE"_s;
    QTest::newRow("text after the root") << QByteArray("<a/>x") << u"ERR:malformed"_s << u"hors de"_s;
    QTest::newRow("second root") << QByteArray("<a/><b/>") << u"ERR:malformed"_s << u"second élément"_s;
    QTest::newRow("control character")
        << QByteArray("<a>\x01</a>") << u"ERR:malformed"_s << u"caractère de contrôle 1"_s;
    QTest::newRow("not UTF-8") << QByteArray("<a>\xC3\x28</a>") << u"ERR:malformed"_s << u"UTF-8"_s;
    QTest::newRow("overlong UTF-8") << QByteArray("<a>\xC0\xAF</a>") << u"ERR:malformed"_s << u"UTF-8"_s;
    QTest::newRow("UTF-8 surrogate") << QByteArray("<a>\xED\xA0\x80</a>") << u"ERR:malformed"_s << u"UTF-8"_s;
    QTest::newRow("UTF-8 cut at the end") << QByteArray("<a/><!--\xC3") << u"ERR:malformed"_s << u"UTF-8"_s;
    QTest::newRow("declaration without version") << QByteArray("<?xml encoding=\"UTF-8\"?><a/>")
                                                 << u"ERR:malformed"_s << u"déclaration XML mal formée"_s;
    QTest::newRow("declaration misspelt") << QByteArray("<?xml version=\"1.0\" sndalone=\"yes\"?><a/>")
                                          << u"ERR:malformed"_s << u"déclaration XML mal formée"_s;
    QTest::newRow("declaration not first")
        << QByteArray(" <?xml version=\"1.0\"?><a/>") << u"ERR:malformed"_s << u"ailleurs qu'au début"_s;
    QTest::newRow("instruction without target")
        << QByteArray("<a><?=x?></a>") << u"ERR:malformed"_s << u"sans nom"_s;
    QTest::newRow("end tag without start") << QByteArray("</a>") << u"ERR:malformed"_s << u"sans balise"_s;
    QTest::newRow("bad element name")
        << QByteArray("<a>< b/></a>") << u"ERR:malformed"_s << u"nom d'élément"_s;
}

void TestXmlScanner::refusesDocument()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, failure);
    QFETCH(QString, reason);
    for (qsizetype chunk : kChunks) {
        XmlScanner scanner(chunked(xml, chunk));
        QCOMPARE(dump(scanner).last(), failure);
        QVERIFY2(scanner.error().contains(reason), qPrintable(scanner.error()));
        // The error stays.
        QCOMPARE(scanner.next(), XmlScanner::Token::Invalid);
    }
}

void TestXmlScanner::placesError()
{
    const QByteArray xml =
        "<?xml version=\"1.0\"?>\n<a>\n" + QByteArray("<b/>").repeated(5000) + "\n  <b></c></a>";
    for (qsizetype chunk : kChunks) {
        XmlScanner scanner(chunked(xml, chunk));
        QCOMPARE(dump(scanner).last(), u"ERR:malformed"_s);
        QCOMPARE(scanner.errorLine(), 4);
        QCOMPARE(scanner.errorColumn(), 6);
    }
}

// A text longer than the buffer comes in pieces, with its references whole.
void TestXmlScanner::readsLongText()
{
    QByteArray text;
    QString expected;
    for (int i = 0; i < 40000; ++i) {
        text += "n°" + QByteArray::number(i) + "&amp;&#233;\r\n";
        expected += u"n°"_s + QString::number(i) + u"&é\n"_s;
    }
    for (qsizetype chunk : {qsizetype(1000), qsizetype(1) << 20}) {
        XmlScanner scanner(chunked("<t>" + text + "</t>", chunk));
        QCOMPARE(dump(scanner), (QStringList{u"<t>"_s, u'"' + expected + u'"', u"</t>"_s, u"END"_s}));
    }
}

QTEST_GUILESS_MAIN(TestXmlScanner)
#include "tst_xml_scanner.moc"
