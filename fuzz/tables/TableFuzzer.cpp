// Feeds arbitrary bytes to the text-table reader as a table, and each of
// their lines to unquote with a small output buffer. Besides the sanitizers'
// checks, it stops on any broken promise of the reader: more entries than
// asked for, a list element past the count touched, a text longer than a
// line, a byte written past the output capacity or no terminator.
#include "resources/TextTable.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
void check (bool ok)
{
    if (!ok)
        std::abort();
}

void fuzzReadTable (const char* data, size_t size)
{
    constexpr int listSize = 24;
    const std::string untouched = "untouched";

    for (int kind : {TextTable::other, TextTable::fontNames, TextTable::languageNames, TextTable::messages})
    {
        for (int capacity : {1, 20})
        {
            std::string list[listSize];
            for (auto& s : list)
                s = untouched;

            const int count = TextTable::readTable (data, size, kind, list, capacity);
            check (count >= 0 && count <= capacity);
            for (int i = 0; i < count; ++i)
                check (list[i].size() < TextTable::maxLineLength);
            for (int i = count; i < listSize; ++i)
                check (list[i] == untouched);
        }
    }
}

void fuzzUnquote (const char* data, size_t size)
{
    constexpr size_t guard = 16;
    char out[64 + guard];

    // The first byte picks the output capacity, the rest is the line.
    const size_t capacity = size > 0 ? (uint8_t) data[0] % 65 : 0;
    const char* line = size > 0 ? data + 1 : data;
    const size_t length = size > 0 ? size - 1 : 0;

    std::memset (out, 0x5A, sizeof (out));
    const size_t written = TextTable::unquote (line, length, out, capacity);

    if (capacity == 0)
        check (written == 0 && out[0] == 0x5A);
    else
        check (written < capacity && out[written] == 0 && written <= length);

    for (size_t i = capacity; i < sizeof (out); ++i)
        check (out[i] == 0x5A);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* bytes, size_t size)
{
    const auto* data = reinterpret_cast<const char*> (bytes);
    fuzzReadTable (data, size);
    fuzzUnquote (data, size);
    return 0;
}
