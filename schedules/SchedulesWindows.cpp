#include "schedules/SchedulesWindows.h"

#include "schedules/TF_JOURS_FERIES.h"
#include "schedules/TF_TIMING.h"
#include "schedules/TF_TYPE_TIMING.h"

namespace kova {

QWidget* createTimingScreen(TData1& data1, QWidget* parent)
{
    return new TF_TIMING(data1, parent);
}

QWidget* createTypeTimingScreen(TData1& data1, QWidget* parent)
{
    return new TF_TYPE_TIMING(data1, parent);
}

void showHolidaysWindow(TData1& data1, QWidget* parent)
{
    // Created for this showing, destroyed when it closes.
    TF_JOURS_FERIES window(data1, parent);
    window.exec();
}

} // namespace kova
