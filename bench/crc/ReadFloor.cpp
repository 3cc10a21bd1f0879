// The least a reader that copies the file can do: reads FILE front to back in
// pieces of 128 KiB (the update file reader's piece) with positioned reads
// and carries the section checksum over every byte, nothing else; prints the
// checksum. bench/crc/run.sh times it beside `cat` and `klvupd inspect`.
// Usage: klv_bench_read FILE

#include "controller/updatefile/UpdateFileChecksum.h"

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: klv_bench_read FILE\n");
        return 2;
    }

    const int fd = ::open (argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        std::perror (argv[1]);
        return 1;
    }

    std::vector<uint8_t> piece (size_t (128) << 10);
    uint16_t crc = 0;
    off_t at = 0;

    for (;;)
    {
        const auto n = ::pread (fd, piece.data(), piece.size(), at);
        if (n < 0)
        {
            std::perror (argv[1]);
            return 1;
        }
        if (n == 0)
            break;
        crc = continueSectionChecksum (crc, piece.data(), (size_t) n);
        at += n;
    }

    ::close (fd);
    std::printf ("0x%04X\n", unsigned (crc));
    return 0;
}
