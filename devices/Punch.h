#pragma once

#include <QDateTime>
#include <QString>

namespace kova {

// One punch as a clock gives it and POINTAGE stores it: the staff number and the
// zone-less wall-clock moment (Qt::UTC spec).
struct Punch
{
    QString matricule;
    QDateTime moment;

    friend bool operator==(const Punch&, const Punch&) = default;
};

} // namespace kova
