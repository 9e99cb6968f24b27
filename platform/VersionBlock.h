#pragma once

#include "platform/Platform.h"

class QIODevice;

namespace kova {

// The version block that every program file of ours carries (see version_block.cpp.in):
// a marker, then "Name=value" lines, then an end byte.
VersionInfo parseVersionBlock(const QByteArray& fileContent);

// The section of our program files that holds the block alone.
inline constexpr char VersionSection[] = ".kova_version";
// Files without that section are searched in windows of this many bytes.
inline constexpr qint64 VersionScanWindow = 1 << 20;

// Reads the block of a program file by offset: its own section; in a program built
// before it had one, the read-only data where the block was; in any other file, the
// file's bytes window after window up to the first block.
VersionInfo readVersionBlock(QIODevice& file);
VersionInfo readVersionBlockFromFile(const QString& path);

} // namespace kova
