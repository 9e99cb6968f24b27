#include "platform/ElfSections.h"

#include <QIODevice>

#include <elf.h>

#include <cstring>

namespace kova {

namespace {

// Bounds on what a section table may ask to read: past them the file is not one of ours.
constexpr qint64 MaxSections = 4096;
constexpr qint64 MaxNamesSize = 1 << 20;

QByteArray readAt(QIODevice& file, qint64 offset, qint64 size)
{
    if (offset < 0 || size < 0 || offset > file.size() || size > file.size() - offset || !file.seek(offset))
        return {};
    QByteArray bytes = file.read(size);
    return bytes.size() == size ? bytes : QByteArray();
}

template <typename T> T structAt(const QByteArray& bytes, qint64 offset)
{
    T value;
    std::memcpy(&value, bytes.constData() + offset, sizeof(T));
    return value;
}

bool fitsIn(const Elf64_Shdr& section, qint64 fileSize)
{
    return section.sh_type != SHT_NOBITS && section.sh_offset <= quint64(fileSize) &&
           section.sh_size <= quint64(fileSize) - section.sh_offset;
}

} // namespace

std::optional<FileRange> elfSection(QIODevice& file, const QByteArray& name)
{
    // The fields are read as this machine stores them: little-endian files only.
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return std::nullopt;
    const QByteArray head = readAt(file, 0, sizeof(Elf64_Ehdr));
    if (head.isEmpty() || std::memcmp(head.constData(), ELFMAG, SELFMAG) != 0 ||
        head.at(EI_CLASS) != ELFCLASS64 || head.at(EI_DATA) != ELFDATA2LSB)
        return std::nullopt;
    const auto header = structAt<Elf64_Ehdr>(head, 0);
    // Extended section numbering (more than 65279 sections) is not met in our files.
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 || header.e_shnum > MaxSections ||
        header.e_shstrndx >= header.e_shnum)
        return std::nullopt;
    const QByteArray table =
        readAt(file, qint64(header.e_shoff), qint64(header.e_shnum) * sizeof(Elf64_Shdr));
    if (table.isEmpty())
        return std::nullopt;
    const auto namesSection = structAt<Elf64_Shdr>(table, qint64(header.e_shstrndx) * sizeof(Elf64_Shdr));
    if (!fitsIn(namesSection, file.size()) || namesSection.sh_size > quint64(MaxNamesSize))
        return std::nullopt;
    const QByteArray names = readAt(file, qint64(namesSection.sh_offset), qint64(namesSection.sh_size));
    for (qint64 i = 0; i < header.e_shnum; ++i) {
        const auto section = structAt<Elf64_Shdr>(table, i * sizeof(Elf64_Shdr));
        if (section.sh_name >= quint64(names.size()))
            continue;
        const char* sectionName = names.constData() + section.sh_name;
        const qsizetype room = names.size() - qsizetype(section.sh_name);
        if (qsizetype(qstrnlen(sectionName, size_t(room))) == name.size() &&
            name == QByteArrayView(sectionName, name.size()))
            return fitsIn(section, file.size())
                       ? std::optional(FileRange{qint64(section.sh_offset), qint64(section.sh_size)})
                       : std::nullopt;
    }
    return std::nullopt;
}

} // namespace kova
