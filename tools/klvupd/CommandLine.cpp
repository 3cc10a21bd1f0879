/*
 * Escapes text for the terminal: utf8Length measures the sequence at each position, and printable
 * copies it or writes an escape, then steps past it.
 */
#include "CommandLine.h"

namespace
{
// The length of the UTF-8 sequence at text[i], 0 when it is not one.
size_t utf8Length (const std::string& text, size_t i)
{
    const auto lead = (unsigned char) text[i];
    // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so 2. A stray continuation byte
    // such as 0x9B matches no row and gives 0.
    const size_t length = lead < 0x80           ? 1
                          : (lead >> 5) == 0x6  ? 2
                          : (lead >> 4) == 0xE  ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 0;
    // Checked before the loop, which would otherwise read past the end of a cut-off sequence.
    if (length == 0 || i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k)
        if (((unsigned char) text[i + k] >> 6) != 0x2)
            return 0;
    return length;
}
} // namespace

namespace CommandLine
{
std::string printable (const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();)
    {
        const auto c = (unsigned char) text[i];
        const size_t length = utf8Length (text, i);
        // C1 controls (U+0080 to U+009F) are C2 80 to C2 9F in UTF-8.
        const bool c1 = length == 2 && c == 0xC2 && (unsigned char) text[i + 1] < 0xA0;

        if (length == 1 && c >= 0x20 && c != 0x7F)
            out += c == '\\' ? std::string ("\\\\") : std::string (1, (char) c);
        else if (length > 1 && !c1)
            out.append (text, i, length);
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == 0x1B)
            out += "\\e";
        else
            out += format ("\\x%02x", (unsigned) (c1 ? (unsigned char) text[i + 1] : c));

        // An invalid byte has length 0 but must still advance by one, or the loop would not end.
        i += c1 ? 2 : std::max<size_t> (length, 1);
    }
    return out;
}
} // namespace CommandLine
