#ifndef KLV_HIDBRIDGE_DEVICES_H
#define KLV_HIDBRIDGE_DEVICES_H

/* An addition of this project's own bridges to the library's ten calls, for
   `klvupd devices`: every HID device the bridge sees, with what it made of
   it. The maker's library does not have it; callers look it up at run time. */

#include "platform/hidbridge/hidbridge.h"

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct HidbridgeDeviceInfo
    {
        int number;          /* as HID_EnumHIDno numbers it; -1 when not offered to the program */
        int type;            /* as HID_GetDeviceType tells it */
        int releaseNumber;   /* the USB release number (bcdDevice) */
        int firmwareVersion; /* for a KLV-R4: the version read from the release number */
        int usable;          /* 1 when the program can drive it (open and locked) */
        char path[256];
        char product[128]; /* USB product string, UTF-8 */
        char problem[256]; /* why a KLV-R4 cannot be used; empty otherwise */
    } HidbridgeDeviceInfo;

/* The problems a bridge names for a KLV-R4 it cannot use. */
#define HIDBRIDGE_PROBLEM_DENIED "permission denied"
#define HIDBRIDGE_PROBLEM_IN_USE "in use by another program"
/* Tried again at the next look at the bus. */
#define HIDBRIDGE_PROBLEM_NO_THREAD "the system refused a new thread to read it"

    /* Fills up to capacity entries; returns how many devices there are. Only
       meaningful between HID_Start and HID_Stop. */
    int HIDBRIDGE_CALL HIDBRIDGE_ListDevices (HidbridgeDeviceInfo* infos, int capacity);

#ifdef __cplusplus
}
#endif

#endif
