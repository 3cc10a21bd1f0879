#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <thread>
#include <utility>

namespace platform
{
// The typeface to ask JUCE for in place of a font name from the program's
// language table ("Arial", "SimHei", "BatangChe", "MS UI Gothic").
//
// On Windows these are the system's own fonts and the name is returned as
// it is. Elsewhere none of them exists, and JUCE takes glyphs from the
// fallback font only for a face it cannot find at all, so each name maps to
// an installed family of the same kind that has the language's glyphs
// (Simplified or Traditional Chinese by languageIndex, which may be -1 when
// unknown). The first call also makes font collections (.ttc) visible to
// JUCE, which otherwise skips them. Names not in the table come back
// unchanged. Message thread.
juce::String typefaceFor (const juce::String& fontName, int languageIndex);

// JUCE reads every font file installed before it measures its first text.
// So that the first screen need not wait for that, JUCE reads at first only
// the folders of the faces that the first screen, in its language, may be
// drawn in (the language's, the Latin one and JUCE's own sans-serif face),
// as fontconfig finds them, on a thread of its own while the program starts;
// the rest are read when typefaceFor is asked for another language's face,
// or a second after it is first asked. The faces chosen are the same as with
// everything read. When one of these faces is no plain font file in JUCE's
// folders, the thread reads every folder. Nothing changes on Windows, or
// when JUCE_FONT_PATH names the folders to read.
class FirstFaces
{
public:
    using Language = std::pair<juce::String, int>; // font name, language index

    // Before any other thread runs and before JUCE is initialised; language
    // is called on the thread.
    explicit FirstFaces (std::function<Language()> language);
    ~FirstFaces();

    // Until this returns, nothing else may use fonts. Message thread, before
    // any text is measured.
    void wait();

private:
    std::thread lookup;
};

// How much larger than the program's text height to draw text in a typeface
// from typefaceFor, so that its letters are as large as those of the Latin
// stand-in at that height: the CJK families come with taller line metrics,
// which JUCE's font height includes, and would otherwise draw about a fifth
// smaller. 1 for the Latin face, for unknown faces and on Windows, whose
// fonts are the language table's own.
float heightScaleFor (const juce::String& typeface);
} // namespace platform
