#pragma once

#include "sheets/read/XlsAnswer.h"

namespace kova::sheets {

// The first sheet of an XLS (BIFF) workbook read with FreeXL, written as an answer: header, rows,
// an error frame when FreeXL refuses the file or a cell, end. Runs only inside the reading child
// (kova-xls-read): FreeXL can crash on a crafted file.
void parseXlsFile(const QByteArray& path, XlsAnswerWriter& out);

} // namespace kova::sheets
