#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <variant>

// printf-style filling of the text tables' placeholders, without printf: a
// table text can only reach the arguments actually passed. Knows "%s", "%d",
// "%02d", "%%" and "% s" (a "%s" written with a space in one translation).
// Anything else, or a placeholder with no argument left, stays as written.
using FormatArgument = std::variant<juce::String, int>;

juce::String formatText (const juce::String& format, std::initializer_list<FormatArgument> arguments);

// text itself when it has at most maxLength characters; otherwise its start
// and its end, with "..." in place of the middle, maxLength in all.
juce::String shortenedInTheMiddle (const juce::String& text, int maxLength);
