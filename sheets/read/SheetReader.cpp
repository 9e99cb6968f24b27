#include "SheetReader.h"

#include "CsvReader.h"
#include "SheetMessages.h"
#include "XlsReader.h"
#include "XlsxReader.h"

#include <QFile>
#include <QFileInfo>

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
        *error = QStringLiteral("Le fichier %1 est introuvable.").arg(fileLabel(path));
        return nullptr;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Le fichier %1 ne peut pas être lu (%2).")
                     .arg(fileLabel(path), file.errorString());
        return nullptr;
    }
    if (file.size() == 0) {
        *error = QStringLiteral("Le fichier %1 est vide.").arg(fileLabel(path));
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
