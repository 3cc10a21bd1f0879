// Measures sectionChecksum over 16 MiB of random data (the size of the
// largest update file) and prints the median throughput of several runs,
// and the same for the table-only path used where there is no carry-less
// multiply. Usage: klv_bench_crc [runs]

#include "controller/updatefile/UpdateFileChecksum.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{
using Checksum = uint16_t (*) (const uint8_t*, size_t);

// Median MiB/s; false when a run gives a different value than the first.
bool measure (const char* name, Checksum checksum, const std::vector<uint8_t>& data, int runs)
{
    const uint16_t crc = checksum (data.data(), data.size()); // warms caches and tables
    std::vector<double> seconds;
    bool same = true;

    for (int i = 0; i < runs; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        same = checksum (data.data(), data.size()) == crc && same;
        const auto end = std::chrono::steady_clock::now();
        seconds.push_back (std::chrono::duration<double> (end - start).count());
    }

    std::sort (seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    const double mibPerSecond = double (data.size()) / double (1 << 20) / median;

    std::printf ("%s: %.1f MiB/s (16 MiB in %.2f ms, median of %d runs; checksum 0x%04X)\n", name,
                 mibPerSecond, median * 1000.0, runs, unsigned (crc));
    return same;
}
} // namespace

int main (int argc, char** argv)
{
    const size_t size = size_t (16) << 20;
    const int runs = argc > 1 ? std::max (1, std::atoi (argv[1])) : 15;

    std::vector<uint8_t> data (size);
    std::mt19937_64 rng (12345);
    for (size_t i = 0; i < size; i += 8)
    {
        const auto r = rng();
        for (size_t b = 0; b < 8; ++b)
            data[i + b] = uint8_t (r >> (8 * b));
    }

    // The first line is the one run.sh compares.
    const bool fast = measure ("sectionChecksum", sectionChecksum, data, runs);
    const bool portable = measure ("sectionChecksumPortable", sectionChecksumPortable, data, runs);
    return fast && portable ? 0 : 1;
}
