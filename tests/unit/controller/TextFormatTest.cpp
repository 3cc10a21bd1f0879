#include "controller/TextFormat.h"

#include <gtest/gtest.h>

TEST (TextFormat, FillsTheTablesPlaceholders)
{
    struct Case
    {
        const char* format;
        std::initializer_list<FormatArgument> arguments;
        const char* expected;
    };
    // In the Portuguese row the space belongs to the conversion "% s", so it vanishes with it and
    // the name joins the word before. "%%" gives one percent sign and uses up no argument.
    const Case cases[] = {
        {"Your %s is not connected.", {juce::String ("KLV-R4")}, "Your KLV-R4 is not connected."},
        {"Ver. %d.%02d", {1, 2}, "Ver. 1.02"},
        {"Ver. %d.%02d", {0, 5}, "Ver. 0.05"},
        {"Ver. %d.%02d", {0, 0}, "Ver. 0.00"},
        {"Ver. %d.%02d", {1, 0}, "Ver. 1.00"},
        {"Ver. %d.%02d", {9, 99}, "Ver. 9.99"},
        {"Atualizando o firmware do seu% s.",
         {juce::String ("KLV-R4")},
         "Atualizando o firmware do seuKLV-R4."},
        {"100%% sure %s", {juce::String ("x")}, "100% sure x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatText (c.format, c.arguments), juce::String (c.expected)) << c.format;
}

TEST (TextFormat, NeverReadsArgumentsThatWereNotPassed)
{
    // A table text with more or other conversions than the program passes.
    EXPECT_EQ (formatText ("%s %s %n %x %p", {juce::String ("a")}), "a %s %n %x %p");
    // With no arguments both conversions stay in the text, where printf would read values that
    // were never passed.
    EXPECT_EQ (formatText ("%d.%02d", {}), "%d.%02d");
    EXPECT_EQ (formatText ("ends with %", {}), "ends with %");
}

TEST (TextFormat, KeepsNonAsciiText)
{
    // The text must go through fromUTF8, because a JUCE string made from a plain char pointer
    // expects ASCII.
    const auto format = juce::String::fromUTF8 ("現在のバージョン　：　Ver%d.%02d");
    EXPECT_EQ (formatText (format, {1, 2}), juce::String::fromUTF8 ("現在のバージョン　：　Ver1.02"));
}

// A path too long for its place keeps its start and, the larger part, its
// end (the file or folder itself), at the length asked for.
TEST (TextFormat, ShortensInTheMiddle)
{
    struct Case
    {
        const char* text;
        int maxLength;
        const char* expected;
    };
    const Case cases[] = {
        {"/home/user", 10, "/home/user"},
        {"/home/user", 40, "/home/user"},
        {"/home/user/Downloads/KLV-R4", 15, "/hom...s/KLV-R4"},
        {"C:\\Users\\Hans\\AppData\\Local\\Programs\\KLV-R4 Updater", 30,
         "C:\\Users\\...ams\\KLV-R4 Updater"},
        {"abc", 3, "abc"},
        {"abcdef", 3, "abcdef"}, // no room for anything but the dots: left whole
    };
    for (const auto& c : cases)
    {
        const auto shortened = shortenedInTheMiddle (c.text, c.maxLength);
        EXPECT_EQ (shortened, juce::String (c.expected)) << c.text;
        if (juce::String (c.text).length() > c.maxLength && c.maxLength > 3)
        {
            EXPECT_EQ (shortened.length(), c.maxLength) << c.text;
        }
    }
}
