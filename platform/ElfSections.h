#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

class QIODevice;

namespace kova {

// Where a section's bytes lie in a file.
struct FileRange
{
    qint64 offset = 0;
    qint64 size = 0;
};

// The bytes of the section `name` of a 64-bit little-endian ELF file, found from the
// file's header and section table alone (a few kilobytes read by offset). nullopt for
// another kind of file, a damaged table or a section the file lacks or carries no
// bytes of.
std::optional<FileRange> elfSection(QIODevice& file, const QByteArray& name);

} // namespace kova
