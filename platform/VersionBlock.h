#pragma once

#include "platform/Platform.h"

namespace kova {

// The version block that every program file of ours carries (see version_block.cpp.in):
// a marker, then "Name=value" lines, then an end byte.
VersionInfo parseVersionBlock(const QByteArray& fileContent);
VersionInfo readVersionBlockFromFile(const QString& path);

} // namespace kova
