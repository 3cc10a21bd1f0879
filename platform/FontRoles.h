#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// Inside the platform layer: how each system's font table (linux/Fonts.cpp,
// win32/Fonts.cpp) is written and looked up; typefaceFor in platform/Fonts.h
// is what the program calls.
namespace platform
{
constexpr int anyLanguage = -1;

// A font name of the language table and the installed faces that draw its
// texts on this system, best first. Both Chinese languages name SimHei:
// languageIndex tells them apart (anyLanguage for every other name).
struct FontRole
{
    const char* fontName;
    int languageIndex;
    std::vector<const char*> faces;
};

// The first of roles for fontName in the language languageIndex; nullptr
// for a name the table does not have.
const FontRole* roleFor (const std::vector<FontRole>& roles, const juce::String& fontName, int languageIndex);

// The face find chooses for role, asked once per role: the installed faces
// do not change while the program runs. Message thread.
const juce::String& faceFoundOnce (const FontRole& role,
                                   const std::function<juce::String (const FontRole&)>& find);
} // namespace platform
