// The update-file check of the configure step: the program's own checker,
// compiled on its own for the build machine, so that a bundle is never built
// around a file the program would refuse.
//
// Usage: CheckUpdateFile FILE
// Prints the firmware version and data size of a usable file and exits 0;
// otherwise prints why the program refuses it and exits 1.

#include "controller/updatefile/UpdateFileChecker.h"
#include "controller/updatefile/VersionText.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: CheckUpdateFile FILE\n");
        return 2;
    }

    std::ifstream in (argv[1], std::ios::binary);
    if (!in)
    {
        std::printf ("cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<uint8_t> bytes ((std::istreambuf_iterator<char> (in)),
                                      std::istreambuf_iterator<char>());

    const auto check = checkUpdateFile (bytes.data(), bytes.size());
    if (!isUsableUpdateFile (check))
    {
        std::printf ("%s\n", describeUnusable (check).c_str());
        return 1;
    }

    std::printf ("firmware %s, %d bytes of data\n", VersionText::of (check.version).c_str(),
                 (int) check.total);
    return 0;
}
