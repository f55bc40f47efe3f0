// A board library that opens but lacks most of the interface: what the station meets when a
// maker's older library, or another program's library of the same name, is found first.
#include "devicelib/KorvexDrv.h"

extern "C" {

uint32_t ScanForDevicesA(uint32_t, char*, uint32_t* length)
{
    if (length)
        *length = 0;
    return 0;
}

KorvexHandle ConnectA(const char*, int32_t)
{
    return nullptr;
}

} // extern "C"
