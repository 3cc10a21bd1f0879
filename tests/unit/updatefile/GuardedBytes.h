#pragma once

// A copy of some bytes that ends right where an inaccessible page begins, so
// a reader that strays even one byte past the end crashes the test instead
// of quietly reading whatever lies behind a std::vector.

#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

class GuardedBytes
{
public:
    explicit GuardedBytes (const std::vector<uint8_t>& bytes) : size (bytes.size())
    {
        const auto page = (size_t) sysconf (_SC_PAGESIZE);
        const size_t dataPages = (size + page - 1) / page;
        mapped = dataPages * page + page;

        auto* raw = mmap (nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

        if (raw == MAP_FAILED)
        {
            mapped = 0;
            return;
        }

        base = static_cast<uint8_t*> (raw);
        mprotect (base + dataPages * page, page, PROT_NONE);
        start = base + dataPages * page - size;

        if (size > 0)
            std::memcpy (start, bytes.data(), size);
    }

    ~GuardedBytes()
    {
        if (base != nullptr)
            munmap (base, mapped);
    }

    GuardedBytes (const GuardedBytes&) = delete;
    GuardedBytes& operator= (const GuardedBytes&) = delete;

    const uint8_t* data() const { return start; }
    bool ok() const { return base != nullptr; }

    const size_t size;

private:
    uint8_t* base = nullptr;
    uint8_t* start = nullptr;
    size_t mapped = 0;
};
