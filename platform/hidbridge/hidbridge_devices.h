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

    /* Why a KLV-R4 that is attached cannot be used, as the bridge, which
       knows its system, tells it: the front ends choose their words by it.
       hidbridge::DeviceAccess (DeviceAccess.h) reads it. */
    enum HidbridgeAccess
    {
        HIDBRIDGE_ACCESS_USABLE = 0,    /* usable, or not a KLV-R4 */
        HIDBRIDGE_ACCESS_UNOPENED = 1,  /* not opened, for no cause the bridge can name */
        HIDBRIDGE_ACCESS_DENIED = 2,    /* this user may not open its node (no access rule) */
        HIDBRIDGE_ACCESS_IN_USE = 3,    /* another program holds the bridge's claim on it */
        HIDBRIDGE_ACCESS_HELD_OPEN = 4, /* the system refuses to open it while another program
                                           has it open (Windows, which says "access denied") */
        HIDBRIDGE_ACCESS_NO_THREAD = 5  /* the system refused a thread to read it; tried again */
    };

    typedef struct HidbridgeDeviceInfo
    {
        int number;          /* as HID_EnumHIDno numbers it; -1 when not offered to the program */
        int type;            /* as HID_GetDeviceType tells it */
        int releaseNumber;   /* the USB release number (bcdDevice) */
        int firmwareVersion; /* for a KLV-R4: the version read from the release number */
        int usable;          /* 1 when the program can drive it (open and locked) */
        char path[256];
        char product[128]; /* USB product string, UTF-8 */
        char problem[256]; /* why a KLV-R4 cannot be used, in words to show; empty otherwise */
        int access;        /* the same as a HidbridgeAccess */
    } HidbridgeDeviceInfo;

    /* Fills up to capacity entries; returns how many devices there are. Only
       meaningful between HID_Start and HID_Stop. */
    int HIDBRIDGE_CALL HIDBRIDGE_ListDevices (HidbridgeDeviceInfo* infos, int capacity);

#ifdef __cplusplus
}
#endif

#endif
