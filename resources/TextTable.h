#pragma once

#include <cstddef>
#include <string>

// Reader of the embedded text tables: UTF-8 lines grouped into sections by
// header lines that start with ':', one quoted text per content line.
//
// Pure functions over bytes, without JUCE, so that the loader, the tests and
// the fuzzer share them. The bytes are treated as untrusted: nothing past
// `size` is read and nothing past an output capacity is written. Any thread.
namespace TextTable
{
// Section kinds, found by searching the header line for these words in this
// order: "EOF" ends the table, then "FONT_WIN", "LANG", "STR"; none of them
// gives `other`. Lines before the first header are of kind `other`.
enum SectionKind
{
    other = 0,
    fontNames = 1,
    languageNames = 3,
    messages = 4
};

// A line holds at most this many bytes; the rest of a longer line, up to
// its line end, is dropped.
constexpr size_t maxLineLength = 2047;

// Reads the texts of one section kind into list[0 .. capacity-1], in order.
// Elements past the last text read are left as they were. Returns how many
// were read (never more than capacity).
int readTable (const char* data, size_t size, int wantedKind, std::string* list, int capacity);

// Copies the text of one content line into `out`: the bytes after the first
// double quote up to the next unescaped one (or the line end), with \" \\ \n
// \r \t resolved; a backslash before anything else stays a backslash. A line
// without any double quote gives the empty text. Writes at most
// outCapacity - 1 bytes and always a terminating zero (if outCapacity > 0).
// Returns the number of bytes written before the terminator.
size_t unquote (const char* line, size_t length, char* out, size_t outCapacity);
} // namespace TextTable
