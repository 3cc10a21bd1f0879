#ifndef KLV_HIDBRIDGE_H
#define KLV_HIDBRIDGE_H

/* The HID access library's C interface, as the program calls it.

   The library numbers the attached HID devices, tells each one's type and
   firmware version, and reports events as window messages to the window
   given to HID_SetCallback: the message numbers are chosen by the caller
   (the program passes WM_USER + 3, + 2 and + 1). HID_Write may be called
   from one thread while another calls the other functions. All numbers are
   32-bit integers. */

#ifdef __cplusplus
extern "C"
{
#endif

#if defined(_WIN32)
# define HIDBRIDGE_CALL __stdcall
#else
# define HIDBRIDGE_CALL
#endif

/* The most device numbers HID_EnumHIDno fills in. */
#define HIDBRIDGE_MAX_DEVICES 128

    int HIDBRIDGE_CALL HID_Initialize (void* moduleInstance);

    /* Messages go to window; wParam is the device number for the input and
       removal messages. A null window stops all messages. */
    int HIDBRIDGE_CALL HID_SetCallback (void* window, int inputMessage, int arrivalMessage,
                                        int removalMessage);

    /* 0 when the library could not start (this project's bridges: the system
       refused them a thread): it then sends no message. */
    int HIDBRIDGE_CALL HID_Start (void);
    int HIDBRIDGE_CALL HID_Stop (void);
    int HIDBRIDGE_CALL HID_Finalize (void);

    /* Fills up to HIDBRIDGE_MAX_DEVICES device numbers, in the library's order;
       returns how many. */
    int HIDBRIDGE_CALL HID_EnumHIDno (int* deviceNumbers);

    int HIDBRIDGE_CALL HID_GetDeviceType (int deviceNumber);

    /* Takes a device type, not a device number: fills count words of buffer for
       the first attached device of that type, the version in the first word. */
    int HIDBRIDGE_CALL HID_GetFirmwareVersion (int deviceType, int* buffer, int count);

    /* Reads one pending input report; *length holds the buffer's capacity on the
       way in and the bytes read on the way out (0 when none is pending). */
    int HIDBRIDGE_CALL HID_Input (int deviceNumber, unsigned char* buffer, int* length);

    /* Nonzero when the output report was written. */
    int HIDBRIDGE_CALL HID_Write (int deviceNumber, const unsigned char* data, int length);

#ifdef __cplusplus
}
#endif

#endif
