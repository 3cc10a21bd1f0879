#include "tools/klvupd/CommandLine.h"

#ifdef _WIN32
# include <windows.h>
#else
# include <sys/ioctl.h>
#endif

namespace
{
using CommandLine::Character;

bool inRange (char32_t c, char32_t first, char32_t last)
{
    return c >= first && c <= last;
}

// Characters that a terminal would act on or show as nothing, so that text
// around them could look other than it is: controls, the bidirectional
// overrides, embeddings, isolates and marks that reorder what follows,
// zero-width characters, invisible operators and tags.
bool hidden (char32_t c)
{
    return c < 0x20 || inRange (c, 0x7F, 0x9F) || c == 0xAD || c == 0x61C || c == 0x180E ||
           inRange (c, 0x200B, 0x200F) || inRange (c, 0x2028, 0x202E) || inRange (c, 0x2060, 0x206F) ||
           c == 0xFEFF || inRange (c, 0xFFF9, 0xFFFB) || inRange (c, 0xE0000, 0xE007F);
}

// Columns a character takes on a terminal: none for a combining mark, two
// for a wide East Asian one or an emoji.
int columnsOf (char32_t c)
{
    if (inRange (c, 0x300, 0x36F) || inRange (c, 0x1AB0, 0x1AFF) || inRange (c, 0x1DC0, 0x1DFF) ||
        inRange (c, 0x20D0, 0x20FF) || inRange (c, 0xFE00, 0xFE0F) || inRange (c, 0xFE20, 0xFE2F))
        return 0;
    const bool wide = inRange (c, 0x1100, 0x115F) || c == 0x2329 || c == 0x232A ||
                      (inRange (c, 0x2E80, 0xA4CF) && c != 0x303F) || inRange (c, 0xAC00, 0xD7A3) ||
                      inRange (c, 0xF900, 0xFAFF) || inRange (c, 0xFE10, 0xFE19) ||
                      inRange (c, 0xFE30, 0xFE6F) || inRange (c, 0xFF00, 0xFF60) ||
                      inRange (c, 0xFFE0, 0xFFE6) || inRange (c, 0x1F300, 0x1F64F) ||
                      inRange (c, 0x1F900, 0x1F9FF) || inRange (c, 0x20000, 0x3FFFD);
    return wide ? 2 : 1;
}

// What stands for one character or one stray byte on a terminal, and its
// columns: the character itself, or an escape that shows what it is.
struct Shown
{
    std::string text;
    int columns = 0;
};

Shown show (const std::string& text, size_t at, Character c)
{
    if (c.length == 0)
        return {CommandLine::format ("\\x%02x", (unsigned) (unsigned char) text[at]), 4};

    std::string escape;
    switch (c.value)
    {
        case '\\':
            if (juce::File::getSeparatorChar() == '\\')
                return {"\\", 1};
            escape = "\\\\";
            break;
        case '\n':
            escape = "\\n";
            break;
        case '\t':
            escape = "\\t";
            break;
        case '\r':
            escape = "\\r";
            break;
        case 0x1B:
            escape = "\\e";
            break;
        default:
            if (!hidden (c.value))
                return {text.substr (at, c.length), columnsOf (c.value)};
            escape = c.value <= 0x9F     ? CommandLine::format ("\\x%02x", (unsigned) c.value)
                     : c.value <= 0xFFFF ? CommandLine::format ("\\u%04x", (unsigned) c.value)
                                         : CommandLine::format ("\\U%08x", (unsigned) c.value);
    }
    return {escape, (int) escape.size()};
}

template <typename Visit>
void forEachShown (const std::string& text, Visit&& visit)
{
    for (size_t i = 0; i < text.size();)
    {
        const auto c = CommandLine::characterAt (text, i);
        visit (show (text, i, c));
        i += std::max<size_t> (c.length, 1);
    }
}
} // namespace

namespace CommandLine
{
Character characterAt (const std::string& text, size_t at)
{
    const auto byte = [&] (size_t k) { return (unsigned char) text[at + k]; };
    const auto lead = byte (0);
    const size_t length = lead < 0x80   ? 1
                          : lead < 0xC2 ? 0
                          : lead < 0xE0 ? 2
                          : lead < 0xF0 ? 3
                          : lead < 0xF5 ? 4
                                        : 0;
    if (length == 0 || at + length > text.size())
        return {};

    char32_t value = length == 1   ? lead
                     : length == 2 ? (lead & 0x1Fu)
                     : length == 3 ? (lead & 0x0Fu)
                                   : (lead & 0x07u);
    for (size_t k = 1; k < length; ++k)
    {
        if ((byte (k) >> 6) != 0x2)
            return {};
        value = (value << 6) | (byte (k) & 0x3Fu);
    }

    // The shortest form only, and no surrogate halves or values past Unicode's last.
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || inRange (value, 0xD800, 0xDFFF) || value > 0x10FFFF)
        return {};
    return {value, length};
}

std::string printable (const std::string& text)
{
    std::string out;
    forEachShown (text, [&] (const Shown& s) { out += s.text; });
    return out;
}

std::string column (const std::string& text, int width)
{
    std::vector<Shown> shown;
    int columns = 0;
    forEachShown (text,
                  [&] (Shown s)
                  {
                      columns += s.columns;
                      shown.push_back (std::move (s));
                  });

    // Too wide: as much as fits before a final ellipsis, which says the rest was cut.
    std::string out;
    int used = 0;
    const int room = columns > width ? width - 1 : width;
    for (const auto& s : shown)
    {
        if (used + s.columns > room)
            break;
        out += s.text;
        used += s.columns;
    }
    if (columns > width && width > 0)
    {
        out += "\u2026";
        ++used;
    }
    return out + std::string ((size_t) std::max (0, width - used), ' ');
}

juce::String unicode (const std::string& text)
{
    juce::String out;
    for (size_t i = 0; i < text.size();)
    {
        const auto c = characterAt (text, i);
        out += juce::String::charToString (c.length > 0 ? (juce::juce_wchar) c.value
                                                        : (juce::juce_wchar) 0xFFFD);
        i += std::max<size_t> (c.length, 1);
    }
    return out;
}
namespace
{
    std::string wrapLine (const std::string& line, int width, int indent)
    {
        std::string out;
        int column = 0, columnAfterSpace = 0;
        size_t lineStart = 0, lastSpace = std::string::npos;
        bool text = false; // the line so far holds more than its indentation
        for (size_t i = 0; i < line.size();)
        {
            if (line[i] == ' ')
            {
                out += ' ';
                ++column;
                ++i;
                if (text)
                {
                    lastSpace = out.size() - 1;
                    columnAfterSpace = column;
                }
                continue;
            }
            const auto c = characterAt (line, i);
            const size_t length = std::max<size_t> (c.length, 1);
            const int columns = c.length > 0 ? columnsOf (c.value) : 1;
            if (column + columns > width && lastSpace != std::string::npos)
            {
                // The words after the last space go on a line of their own; a
                // word wider than the whole line is left to the terminal.
                auto rest = out.substr (lastSpace + 1);
                size_t end = lastSpace;
                while (end > lineStart && out[end - 1] == ' ')
                    --end;
                out.erase (end);
                out += "\n" + std::string ((size_t) indent, ' ');
                lineStart = out.size();
                out += rest;
                column = indent + (column - columnAfterSpace);
                lastSpace = std::string::npos;
            }
            out.append (line, i, length);
            column += columns;
            text = true;
            i += length;
        }
        return out;
    }
} // namespace

std::string wrap (const std::string& text, int width, int indent)
{
    if (width <= 0)
        return text;
    indent = std::min (indent, std::max (0, width - 20)); // room for a word or two
    std::string out;
    for (size_t start = 0;;)
    {
        const auto end = text.find ('\n', start);
        out += wrapLine (text.substr (start, end == std::string::npos ? end : end - start), width, indent);
        if (end == std::string::npos)
            return out;
        out += '\n';
        start = end + 1;
    }
}

int terminalColumns (int fileDescriptor)
{
#ifdef _WIN32
    // The console's visible width; 0 when the stream is not a console.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const auto handle = GetStdHandle (fileDescriptor == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (!GetConsoleScreenBufferInfo (handle, &info))
        return 0;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
#else
    winsize size{};
    if (::ioctl (fileDescriptor, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return 0;
    const int columns = size.ws_col;
#endif
    // One column short of the edge: a character in the last column leaves
    // some terminals waiting to wrap.
    return std::max (1, columns - 1);
}
} // namespace CommandLine
