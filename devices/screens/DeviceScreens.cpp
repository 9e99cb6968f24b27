#include "DeviceScreens.h"

#include "TF_POINTEUS.h"
#include "TF_Zevizedez_Connecte.h"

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
