#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <string>
#include <vector>

// Small helpers shared by klvupd's commands.
namespace CommandLine
{
// Exit codes: 0 fine / valid, 1 the file is not a valid update file (for
// flash: an update failed), 2 usage error, unreadable file or refusal,
// 3 no controller found (flash), 4 the question was answered no or not at
// all (flash), 128 + the signal's number after a stop by a signal, as a
// shell reports a program the signal ended.
inline constexpr int exitOk = 0;
inline constexpr int exitInvalid = 1;
inline constexpr int exitFailed = 1;
inline constexpr int exitError = 2;
inline constexpr int exitNoController = 3;
inline constexpr int exitDeclined = 4;
inline constexpr int exitStopped (int signal)
{
    return 128 + signal;
}

// printf into a std::string, of any length.
template <typename... Args>
std::string format (const char* pattern, Args... args)
{
    const int size = std::snprintf (nullptr, 0, pattern, args...);
    if (size <= 0)
        return {};
    std::vector<char> text ((size_t) size + 1);
    std::snprintf (text.data(), text.size(), pattern, args...);
    return std::string (text.data(), (size_t) size);
}

// The character of the UTF-8 sequence at text[at] and its length in bytes;
// the length is 0 where the bytes there are not UTF-8 (a stray or cut
// sequence, an overlong form, a surrogate half, a value past U+10FFFF).
struct Character
{
    char32_t value = 0;
    size_t length = 0;
};
Character characterAt (const std::string& text, size_t at);

// text as a terminal may safely show it, whoever chose it (a file name, a
// device's product string or path): control characters (C0, DEL, C1) and
// bytes that are not UTF-8 become escapes such as \n, \e, \x9b or \xff,
// the invisible characters that reorder or hide text (bidirectional
// overrides and isolates, zero-width characters) escapes such as \u202e, and
// a backslash becomes \\ (except on Windows, where it separates a path's
// folders and no name can hold one: a path reads as it was typed). Nothing in it can move the cursor, retitle
// the window, colour the text or make it read other than it is.
std::string printable (const std::string& text);

// text made printable, then cut to width terminal columns (wide East Asian
// characters take two) with an ellipsis where it was cut, and padded with
// spaces to width: one cell of a table.
std::string column (const std::string& text, int width);

// text with each line longer than width terminal columns broken at its last
// space that fits; indent spaces begin each line so made. width 0: as it is.
std::string wrap (const std::string& text, int width, int indent = 0);

// The columns of the terminal fileDescriptor writes to, one short of the
// edge; 0 when it is not a terminal.
int terminalColumns (int fileDescriptor);

// text wrapped for standard error when it is a terminal.
inline std::string forStderr (const std::string& text)
{
    return wrap (text, terminalColumns (2));
}

// text for JSON: the same characters, with U+FFFD for each byte that is not
// UTF-8 (which JSON cannot carry).
juce::String unicode (const std::string& text);

// The first line of a usage error: "klvupd COMMAND: why (see klvupd COMMAND --help)".
inline int usageError (const std::string& command, const std::string& why)
{
    std::fprintf (stderr, "%s: %s (see %s --help)\n", command.c_str(), why.c_str(), command.c_str());
    return exitError;
}

// A path as typed, relative to the working directory unless absolute.
inline juce::File fileFromArgument (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}

// Whole decimal number, no sign, no spaces; false when it is not one or too big.
inline bool parseNumber (const std::string& text, int& value)
{
    if (text.empty() || text.size() > 6)
        return false;

    value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }

    return true;
}

// The arguments after the program's name (UTF-8), exactly as given:
// ArgumentList's own constructors would trim, unquote and drop empty ones.
inline juce::ArgumentList argumentsOf (const std::vector<std::string>& arguments)
{
    juce::ArgumentList list ("klvupd", juce::StringArray());
    for (const auto& a : arguments)
        list.arguments.add ({juce::String::fromUTF8 (a.data(), (int) a.size())});
    return list;
}

// Where the first of names ("--yes|-y") stands in list, matched exactly ("--name=value"
// too when withValue, and a short option's value joined to it, "-oFILE", as getopt
// allows); -1 when absent. ArgumentList's own matching is looser: it
// takes "--json=x" for "--json", and in JUCE 7 a short option ("-h") for any short
// argument with a "1" in it ("-1", "-x1").
inline int indexOfOption (const juce::ArgumentList& list, juce::StringRef names, bool withValue = false)
{
    const auto options = juce::StringArray::fromTokens (names, "|", "");
    for (int i = 0; i < list.size(); ++i)
        for (const auto& name : options)
            if (list[i].text == name || (withValue && (list[i].text.startsWith (name + "=") ||
                                                       (name.length() == 2 && name[0] == '-' &&
                                                        name[1] != '-' && list[i].text.startsWith (name)))))
                return i;
    return -1;
}

inline bool containsOption (const juce::ArgumentList& list, juce::StringRef names)
{
    return indexOfOption (list, names) >= 0;
}

// A command's --help (or -h): prints its help text; true when asked.
inline bool printsHelp (const juce::ArgumentList& list, const char* help)
{
    if (!containsOption (list, "--help|-h"))
        return false;
    std::fputs (help, stdout);
    return true;
}

// Takes the first of names out of list; false when it is not there.
inline bool takeOption (juce::ArgumentList& list, juce::StringRef names)
{
    const int i = indexOfOption (list, names);
    if (i >= 0)
        list.arguments.remove (i);
    return i >= 0;
}

// Takes "--" and every argument after it out of list: they are operands
// (file names), never options. valueOptions ("-o|--output|--version") name the
// options whose next argument is their value, even when it is "--".
inline juce::StringArray takeOperandsAfterDoubleDash (juce::ArgumentList& list, juce::StringRef valueOptions)
{
    auto takesValue = juce::StringArray::fromTokens (valueOptions, "|", "");
    takesValue.removeEmptyStrings();
    juce::StringArray operands;
    for (int i = 0; i < list.size(); ++i)
    {
        if (takesValue.contains (list[i].text))
        {
            ++i;
            continue;
        }
        if (list[i].text == "--")
        {
            for (int j = i + 1; j < list.size(); ++j)
                operands.add (list[j].text);
            list.arguments.removeRange (i, list.size() - i);
            break;
        }
    }
    return operands;
}

struct OptionValue
{
    bool found = false;   // the option was given
    bool missing = false; // it was the last argument, with no value after it
    juce::String text;
};

// Takes the first of names ("-o|--output") out of list with its value:
// "--name value", "--name=value", "-n value", "-nvalue" or "-n=value". As getopt does, the
// argument after the option is its value whatever it looks like. (ArgumentList
// reads a long option's value only after "=", and a short one's only when the
// next argument is not an option.)
inline OptionValue takeValue (juce::ArgumentList& list, juce::StringRef names)
{
    OptionValue value;
    const int i = indexOfOption (list, names, true);
    if (i < 0)
        return value;

    value.found = true;
    const auto arg = list[i].text;
    // "-oFILE": a short option with its value joined to it ("-o=FILE" as before).
    const bool joined = !arg.startsWith ("--") && arg.length() > 2 && arg[2] != '=';
    const bool separate = !joined && !arg.containsChar ('=');
    value.missing = separate && i + 1 >= list.size();
    value.text = joined           ? arg.substring (2)
                 : !separate      ? arg.fromFirstOccurrenceOf ("=", false, false)
                 : !value.missing ? list[i + 1].text
                                  : juce::String();
    list.arguments.removeRange (i, separate && !value.missing ? 2 : 1);
    return value;
}
} // namespace CommandLine
