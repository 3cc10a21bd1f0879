#include "resources/DemoTitle.h"

#include <array>

namespace
{
// UTF-8, in the language tables' order. Each follows the table's window title
// ("Updater Program", "Update-Programm", ...). Chinese and Japanese put their
// full-width brackets straight after the title, without a space; Korean,
// whose title is English, says it in Korean as its buttons do.
const std::array<const char*, 12> suffixes{{
    " (Demo)",
    " (démo)",
    " (Demo)",
    " (demo)",
    " (demo)",
    " (demo)",
    " (демоверсия)",
    " (demo)",
    "（演示版）",
    "（示範版）",
    " (데모)",
    "（デモ版）",
}};
} // namespace

juce::String demoTitleSuffix (int language)
{
    if ((unsigned int) language >= suffixes.size())
        return juce::String::fromUTF8 (suffixes[0]);

    return juce::String::fromUTF8 (suffixes[(size_t) language]);
}
