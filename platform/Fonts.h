#pragma once

#include <juce_graphics/juce_graphics.h>

namespace platform
{
// The typeface to ask JUCE for in place of a font name from the program's
// language table ("Arial", "SimHei", "BatangChe", "MS UI Gothic").
//
// On Windows these are the system's own fonts and the name is returned as
// it is where Windows has it; the CJK ones are optional there, and in their
// absence a CJK name maps to the system's own face for its script (by
// languageIndex for the two Chinese), or to any installed face that draws
// it. Elsewhere none of them exists, and JUCE takes glyphs from the
// fallback font only for a face it cannot find at all, so each name maps to
// an installed family of the same kind that has the language's glyphs
// (Simplified or Traditional Chinese by languageIndex, which may be -1 when
// unknown). The first call also makes font collections (.ttc) visible to
// JUCE, which otherwise skips them. Names not in the table come back
// unchanged. Message thread.
juce::String typefaceFor (const juce::String& fontName, int languageIndex);

// JUCE reads every font file installed before it measures its first text.
// So that the first screen need not wait for that, JUCE reads at first only
// the folders of the faces that the first screen, in its language, is drawn
// in (the language's, the Latin one and JUCE's own sans-serif face), as
// fontconfig finds them; the rest are read when typefaceFor is first asked
// for another language's face. The faces chosen are the same as with
// everything read. When one of these faces is no plain font file in JUCE's
// folders, every folder is read at once. Nothing changes on Windows, or when
// JUCE_FONT_PATH names the folders to read. Call it before JUCE is
// initialised, while no other thread runs: it sets the environment JUCE
// reads its folders from.
void readFirstFaces (const juce::String& fontName, int languageIndex);

// How much larger than the program's text height to draw text in a typeface
// from typefaceFor, so that its letters are as large as those of the Latin
// stand-in at that height: the CJK families come with taller line metrics,
// which JUCE's font height includes, and would otherwise draw about a fifth
// smaller. 1 for the Latin face and for faces that already draw as large
// (the language table's own fonts on Windows); the same rule on Windows, where
// the system may draw a named face that is missing in another.
float heightScaleFor (const juce::String& typeface);

// The language table's index of Traditional Chinese, which names the same
// font as Simplified Chinese ("SimHei") but is drawn in another face.
constexpr int traditionalChineseLanguage = 9;

// Characters of the languages the language table draws in fontName (the
// two Chinese told apart by languageIndex, -1 when unknown), which a face
// that stands in for it must draw; empty for a name not in the table.
juce::String languageSample (const juce::String& fontName, int languageIndex);

// True when the installed family draws every character of text with a real
// glyph: a missing one shows only as the face's missing-glyph outline (the
// one a code point no font maps gets), and an absent family draws nothing.
// How typefaceFor tells a stand-in that can draw a language from one that
// cannot. Message thread.
bool familyDraws (const juce::String& family, const juce::String& text);

// The font in a typeface from typefaceFor, made as much larger as
// heightScaleFor says: letters as large as the Latin face's at the font's
// height. Every text drawn in a language's typeface is sized this way.
inline juce::Font inTypeface (juce::Font font, const juce::String& typeface)
{
    font.setTypefaceName (typeface);
    return font.withHeight (font.getHeight() * heightScaleFor (typeface));
}
} // namespace platform
