// Measures sectionChecksum over 16 MiB of random data (the size of the
// largest update file) and prints the median throughput of several runs.
// Usage: klv_bench_crc [runs]

#include "controller/UpdateFileChecksum.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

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

    uint16_t crc = sectionChecksum (data.data(), size); // warm up caches and tables
    std::vector<double> seconds;

    for (int i = 0; i < runs; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        crc ^= sectionChecksum (data.data(), size);
        const auto end = std::chrono::steady_clock::now();
        seconds.push_back (std::chrono::duration<double> (end - start).count());
    }

    std::sort (seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    const double mibPerSecond = double (size) / double (1 << 20) / median;

    // The xor of all results keeps the calls from being optimised away.
    std::printf ("sectionChecksum: %.1f MiB/s (16 MiB in %.2f ms, median of %d; 0x%04X)\n", mibPerSecond,
                 median * 1000.0, runs, unsigned (crc));
    return 0;
}
