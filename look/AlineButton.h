#pragma once

#include "look/BtnLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The program's push button: a light-grey bevelled box (drawn by its own
// BtnLookAndFeel) with one line of centred text in a font the owner sets
// per language, and a dotted focus mark while it has the keyboard focus.
// Message thread.
class AlineButton : public juce::Button
{
public:
    // name is also the initial button text.
    explicit AlineButton (const juce::String& name);
    ~AlineButton() override;

    // Sets the button text; repaints even when it is unchanged.
    void setText (const juce::String& newText);
    // Both take effect at the next repaint.
    void setFontName (const juce::String& name);
    void setFontStyle (int styleFlags);

    const juce::String& getFontName() const noexcept { return fontName; }
    int getFontStyle() const noexcept { return fontStyle; }

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

private:
    static void drawFocusMark (juce::Graphics&, juce::Rectangle<int> frame);

    std::unique_ptr<BtnLookAndFeel> lookAndFeel;
    juce::Justification justification{juce::Justification::centred};
    juce::String fontName;
    int fontStyle = juce::Font::plain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlineButton)
};
