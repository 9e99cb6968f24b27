#include "devices/screens/DeviceScreens.h"

#include "devices/screens/TF_POINTEUS.h"
#include "devices/screens/TF_Zevizedez_Connecte.h"

namespace kova {

void showDeviceRegister(TData1& data1, QWidget* parent)
{
    TF_POINTEUS screen(data1, parent);
    screen.exec();
}

void showDeviceStatus(TData1& data1, QWidget* parent)
{
    TF_Zevizedez_Connecte status(data1, parent);
    status.exec();
}

} // namespace kova
