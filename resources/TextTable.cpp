#include "resources/TextTable.h"

#include <cstring>
#include <string_view>

namespace TextTable
{
namespace
{
    bool hasCrLfPair (const char* data, size_t size)
    {
        for (size_t i = 0; i + 1 < size; ++i)
            if (data[i] == '\r' && data[i + 1] == '\n')
                return true;
        return false;
    }

    // Finds the end of the line starting at `pos`; returns the line length
    // (before any cut) and sets `next` to the first byte after the line end.
    size_t findLine (const char* data, size_t size, size_t pos, bool crLf, size_t& next)
    {
        for (size_t i = pos; i < size; ++i)
        {
            if (crLf)
            {
                if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n')
                {
                    next = i + 2;
                    return i - pos;
                }
            }
            else if (data[i] == '\n' || data[i] == '\r')
            {
                next = i + 1;
                return i - pos;
            }
        }

        next = size;
        return size - pos;
    }

    // The byte that a backslash followed by x stands for, or 0 when that pair
    // is no escape.
    char escapedByte (char x)
    {
        switch (x)
        {
            case 'r':
                return '\r';
            case 'n':
                return '\n';
            case 't':
                return '\t';
            case '"':
                return '"';
            case '\\':
                return '\\';
            default:
                return 0;
        }
    }

    int headerKind (std::string_view header)
    {
        if (header.find ("FONT_WIN") != std::string_view::npos)
            return fontNames;
        if (header.find ("LANG") != std::string_view::npos)
            return languageNames;
        if (header.find ("STR") != std::string_view::npos)
            return messages;
        return other;
    }
} // namespace

size_t unquote (const char* line, size_t length, char* out, size_t outCapacity)
{
    if (out == nullptr || outCapacity == 0)
        return 0;

    const auto* quote =
        line != nullptr && length > 0 ? static_cast<const char*> (std::memchr (line, '"', length)) : nullptr;
    const size_t limit = outCapacity - 1;
    size_t written = 0;

    if (quote != nullptr)
    {
        const char* p = quote + 1;
        const char* const end = line + length;

        while (p < end && *p != '"' && written < limit)
        {
            char c = *p++;

            // A backslash before anything else stays, and the next byte is read normally.
            if (c == '\\' && p < end && escapedByte (*p) != 0)
                c = escapedByte (*p++);

            out[written++] = c;
        }
    }

    out[written] = 0;
    return written;
}

int readTable (const char* data, size_t size, int wantedKind, std::string* list, int capacity)
{
    if (data == nullptr || list == nullptr)
        return 0;

    // A table with CR LF pairs is split only at them; otherwise a lone LF or
    // a lone CR ends a line.
    const bool crLf = hasCrLfPair (data, size);

    char buffer[maxLineLength + 1];
    int kind = other;
    int count = 0;
    size_t pos = 0;

    while (pos < size)
    {
        size_t next = size;
        const size_t fullLength = findLine (data, size, pos, crLf, next);
        const std::string_view line (data + pos, fullLength < maxLineLength ? fullLength : maxLineLength);
        pos = next;

        if (line.empty() || line[0] == '\r' || line[0] == '\n' || line[0] == '#')
            continue;

        if (line[0] == ':')
        {
            if (line.find ("EOF") != std::string_view::npos)
                break;
            kind = headerKind (line);
            continue;
        }

        if (kind != wantedKind || count >= capacity)
            continue;

        unquote (line.data(), line.size(), buffer, sizeof (buffer));
        list[count++] = buffer; // up to the terminator, as the text is a C string
    }

    return count;
}
} // namespace TextTable
