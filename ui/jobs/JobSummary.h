#pragma once

#include "platform/Prompt.h"

#include <QDialog>

class QListWidget;

namespace kova {

// The end of a long job: a coloured heading (done, done with problems, failed) and the
// lines to read, one per device or per item left out, with "OK".
class JobSummary : public QDialog
{
    Q_OBJECT
public:
    JobSummary(const QString& heading, const QStringList& lines, Prompt::Kind kind,
               QWidget* parent = nullptr);

    QListWidget* lines() const { return m_lines; }

private:
    QListWidget* m_lines;
};

} // namespace kova
