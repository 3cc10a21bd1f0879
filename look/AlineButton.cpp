#include "look/AlineButton.h"

#include "look/OneLineText.h"

namespace
{
const juce::Colour initialFillColour{0, 0, 0};
const juce::Colour textColour{16, 16, 16};

constexpr float textHeightFactor = 0.8f;
constexpr float maxTextHeight = 13.0f;
constexpr int textInset = 4;
// While pressed the text moves this far right and down.
constexpr int pressedTextShift = 1;

// The keyboard focus mark: a dotted frame this far inside the button's edge.
constexpr int focusMarkInset = 3;

constexpr int allEdgesConnected = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight |
                                  juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom;
} // namespace

AlineButton::AlineButton (const juce::String& name)
    : juce::Button (name), fontName (juce::Font::getDefaultSansSerifFontName())
{
    lookAndFeel = std::make_unique<BtnLookAndFeel>();
    setLookAndFeel (lookAndFeel.get());
    setColour (juce::TextButton::buttonColourId, initialFillColour);
    setColour (juce::TextButton::buttonOnColourId, initialFillColour);
    setConnectedEdges (allEdgesConnected);
}

AlineButton::~AlineButton()
{
    // The component must let go of its look before the look is deleted.
    setLookAndFeel (nullptr);
    lookAndFeel.reset();
}

void AlineButton::setText (const juce::String& newText)
{
    if (newText != getButtonText())
        setButtonText (newText);

    repaint();
}

void AlineButton::setFontName (const juce::String& name)
{
    fontName = name;
}

void AlineButton::setFontStyle (int styleFlags)
{
    fontStyle = styleFlags;
}

void AlineButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown)
{
    // The button's own setting only; its parents are not consulted.
    const auto fillColour = findColour (
        getToggleState() ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId, false);

    getLookAndFeel().drawButtonBackground (g, *this, fillColour, shouldDrawButtonAsHighlighted,
                                           shouldDrawButtonAsDown);

    auto textHeight = (float) getHeight() * textHeightFactor;

    if (textHeight >= maxTextHeight)
        textHeight = maxTextHeight;

    g.setFont (juce::Font (fontName, textHeight, fontStyle));
    g.setColour (textColour);

    const int shift = shouldDrawButtonAsDown ? pressedTextShift : 0;
    drawOneLineText (
        g, getButtonText(),
        {textInset + shift, textInset + shift, getWidth() - 2 * textInset, getHeight() - 2 * textInset},
        justification);

    // Only a key gives the button the focus, so mouse users never see this.
    if (hasKeyboardFocus (false))
        drawFocusMark (g, getLocalBounds().reduced (focusMarkInset));
}

void AlineButton::drawFocusMark (juce::Graphics& g, juce::Rectangle<int> frame)
{
    // Every other pixel along the frame, as a classic dotted focus rectangle.
    for (int x = frame.getX(); x < frame.getRight(); x += 2)
    {
        g.fillRect (x, frame.getY(), 1, 1);
        g.fillRect (x, frame.getBottom() - 1, 1, 1);
    }
    for (int y = frame.getY(); y < frame.getBottom(); y += 2)
    {
        g.fillRect (frame.getX(), y, 1, 1);
        g.fillRect (frame.getRight() - 1, y, 1, 1);
    }
}
