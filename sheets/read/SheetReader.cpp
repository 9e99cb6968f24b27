#include "sheets/read/SheetReader.h"

#include "sheets/read/CsvReader.h"
#include "sheets/read/SheetMessages.h"
#include "sheets/read/XlsReader.h"
#include "sheets/read/XlsxReader.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kova::sheets {

namespace {

bool startsWith(const QByteArray& head, QByteArrayView magic)
{
    return head.startsWith(magic);
}

} // namespace

std::unique_ptr<SheetReader> openSheet(const QString& path, QString* error)
{
    QFile file(path);
    if (!QFileInfo(path).isFile()) {
        *error = u"Le fichier %1 est introuvable."_s.arg(fileLabel(path));
        return nullptr;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"Le fichier %1 ne peut pas être lu (%2)."_s.arg(fileLabel(path), file.errorString());
        return nullptr;
    }
    if (file.size() == 0) {
        *error = u"Le fichier %1 est vide."_s.arg(fileLabel(path));
        return nullptr;
    }
    const QByteArray head = file.peek(8);
    if (startsWith(head, "PK\x03\x04") || startsWith(head, "PK\x05\x06")) {
        file.close();
        return XlsxReader::open(path, error);
    }
    if (startsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        file.close();
        return XlsReader::open(path, error);
    }
    file.close();
    return CsvReader::open(path, error);
}

} // namespace kova::sheets
