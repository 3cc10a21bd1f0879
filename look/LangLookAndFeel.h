#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the language list: draws each popup item with a dark navy bar
// under the highlighted one, and each language name with its own language's
// glyphs whatever the current language is, in the list and in the closed
// box, and frames the closed box in the same navy while it has the keyboard
// focus. Everything else is JUCE's classic look. Message thread (it sets the
// process-wide fallback font name while it draws an item, and restores it).
class LangLookAndFeel : public juce::LookAndFeel_V2
{
public:
    LangLookAndFeel();
    ~LangLookAndFeel() override = default;

    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;

    // The open list's items are as high as the box itself; JUCE's classic
    // look makes them as high as the box's text label, 2 pixels lower.
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box,
                                                             juce::Label& label) override;

    // The closed box shows the selected name like the list does. The box
    // takes this font when it lays out its text (ComboBox::resized).
    juce::Font getComboBoxFont (juce::ComboBox& box) override;

    // The font itself when it has glyphs for all of text, or when text is no
    // language name; otherwise the same font in that language's typeface,
    // its letters as large as the Latin names' (platform::inTypeface).
    static juce::Font fontForName (const juce::Font& font, const juce::String& text);

    // True when the font's typeface has a real glyph (not its missing-glyph
    // shape) for every character of text that is not white space.
    static bool fontHasGlyphsFor (const juce::Font& font, const juce::String& text);

private:
    // The name, fitted beside the left border that holds the tick, in the
    // colour and opacity g has.
    void drawLanguageName (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& text,
                           bool isTicked);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LangLookAndFeel)
};
