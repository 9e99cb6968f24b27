#pragma once

#include <QString>

#include <functional>

namespace kova {

// Password-protected zips packed and read inside the program with libzip: entries are
// AES-256 encrypted (7-Zip opens them with the same password), and the password never
// leaves the process.
namespace zip {

// Fraction done, 0 to 1, while an archive is written or read.
using Progress = std::function<void(double)>;

// Adds `file` to `zipFile` (created when missing) as an entry named after the file,
// replacing an entry of that name, as "7z a" does; an empty file is packed as a new
// archive and keeps its mode. False with a French reason.
bool packFile(const QString& zipFile, const QString& file, const QString& password, QString* error,
              const Progress& progress = {});
// The same with the entry's name inside the archive, which may hold subfolders ("a/b.txt").
bool packFileAs(const QString& zipFile, const QString& file, const QString& entry, const QString& password,
                QString* error, const Progress& progress = {});

// Writes the entry `entry` of `zipFile` to `target`, readable by its owner only. An entry
// that is not encrypted is refused: the program reads only archives it packed. A wrong
// password, a missing entry or a damaged archive leave no target behind.
bool extractEntry(const QString& zipFile, const QString& entry, const QString& target,
                  const QString& password, QString* error, const Progress& progress = {});

// Writes every file entry of `zipFile` under `folder`, keeping their subfolders. An entry
// whose name would leave `folder` (absolute, "..", a drive) stops the extraction.
bool extractAll(const QString& zipFile, const QString& folder, const QString& password, QString* error);

// True when this libzip can write AES-256 entries.
bool canEncrypt();

} // namespace zip

} // namespace kova
