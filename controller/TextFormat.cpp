/*
 * Fills a text's placeholders in one pass from left to right, taking the arguments in order, and
 * shortens long text by cutting out its middle. The type an argument holds, not the conversion
 * letter, decides how asText writes it, so a number given to %s still comes out as digits. Text
 * put in from an argument is not scanned for placeholders again.
 */
#include "controller/TextFormat.h"

namespace
{
juce::String asText (const FormatArgument& argument, bool twoDigits)
{
    if (const auto* number = std::get_if<int> (&argument))
    {
        // 7 becomes 07, while 12 and -3 stay as they are.
        if (twoDigits && *number >= 0 && *number < 10)
            return "0" + juce::String (*number);
        return juce::String (*number);
    }
    return std::get<juce::String> (argument);
}
} // namespace

juce::String formatText (const juce::String& format, std::initializer_list<FormatArgument> arguments)
{
    juce::String result;
    auto next = arguments.begin();
    auto p = format.getCharPointer();

    while (!p.isEmpty())
    {
        const auto c = p.getAndAdvance();
        if (c != '%')
        {
            result << juce::String::charToString (c);
            continue;
        }

        // Try each known conversion at this point.
        auto rest = p;
        juce::String conversion;
        for (const char* known : {"%", "s", " s", "d", "02d"})
        {
            if (juce::String (rest).startsWith (known))
            {
                conversion = known;
                break;
            }
        }

        if (conversion == "%")
        {
            result << "%";
            p += 1;
        }
        else if (conversion.isNotEmpty() && next != arguments.end())
        {
            result << asText (*next++, conversion == "02d");
            p += conversion.length();
        }
        else
        {
            // p stays just behind the percent sign, so %5d comes out whole: the following passes
            // copy 5d as ordinary characters.
            result << "%"; // unknown or without an argument: left as written
        }
    }
    return result;
}

juce::String shortenedInTheMiddle (const juce::String& text, int maxLength)
{
    const juce::String dots ("...");
    if (text.length() <= maxLength || maxLength <= dots.length())
        return text;

    // The end names the file or the folder itself: it keeps the larger part.
    const int kept = maxLength - dots.length();
    // With maxLength 23, kept is 20, head is 6 and the tail gets 14.
    const int head = kept / 3;
    return text.substring (0, head) + dots + text.substring (text.length() - (kept - head));
}
