/* Keeps one file open, shared for reading only, until its standard input
   ends: meanwhile nothing can write, replace or delete that file, as while a
   program runs from it or a viewer has it open. Says "held" once it is. */
#include <stdio.h>
#include <windows.h>

int wmain (int argc, wchar_t** argv)
{
    if (argc != 2)
    {
        fputs ("usage: hold_file FILE\n", stderr);
        return 2;
    }
    HANDLE file = CreateFileW (argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
    {
        fprintf (stderr, "hold_file: cannot open the file (error %lu)\n", GetLastError());
        return 1;
    }
    puts ("held");
    fflush (stdout);

    char buffer[64];
    DWORD got = 0;
    while (ReadFile (GetStdHandle (STD_INPUT_HANDLE), buffer, sizeof buffer, &got, NULL) && got > 0)
        ;
    CloseHandle (file);
    return 0;
}
