/* A damaged hidbridge.dll: the first of the library's calls and none of the
   others, as a file cut short or of another version would have it. */
__declspec(dllexport) int __stdcall HID_Initialize (void* moduleInstance)
{
    (void) moduleInstance;
    return 1;
}
