#pragma once

#include <QString>

namespace kova {

// Backup names typed by the user become file names in the archive folder: they may not
// name a folder, climb out of it, hold control characters or characters Windows refuses
// in file names, or be a name Windows reserves for a device (CON, PRN, AUX, NUL, COM1 to
// COM9, LPT1 to LPT9, with or without extension).
inline constexpr qsizetype ArchiveNameMaxLength = 100;

// Why `name` cannot name a backup, as a French sentence; empty when it can.
QString archiveNameProblem(const QString& name);

// True when `path` is a file directly inside `folder` (which ends with a separator),
// and is not a link that would lead the write elsewhere.
bool isFileDirectlyIn(const QString& path, const QString& folder);

// Why `name`, the name of an archive to open (its file name without extension), is not a
// plain file name: empty, a separator, "..", a control character. Empty when it is one.
QString archiveFileNameProblem(const QString& name);

// Why `file` is not an archive file of `folder`: missing, or its real path (links followed)
// lies outside the folder's real path. Empty when it is one.
QString archiveFileLocationProblem(const QString& file, const QString& folder);

} // namespace kova
