#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The update controller without a mouse: Tab and Shift+Tab move the focus
// between the visible controls in reading order, Space and Enter press the
// focused button, Enter with no button focused presses the default one (the
// right-hand button: OK on the language screen), Escape presses Cancel or
// Close, and the arrow keys open the language list, also before any control
// has the focus (the open list takes the arrows and Enter itself).
//
// Only keys give a control the focus (a click does not), so a focused
// control's mark shows only once the keyboard was used, and mouse users see
// the screens unchanged. Listens to the controls and to the window, so keys
// reach it whether a control or nothing has the focus. Message thread.
class KeyboardControl : public juce::KeyListener
{
public:
    KeyboardControl (juce::ComboBox& languageBox, juce::Button& ok, juce::Button& cancel);
    ~KeyboardControl() override;

    bool keyPressed (const juce::KeyPress&, juce::Component*) override;

    // Around a screen change: a control that had the keyboard focus and is
    // then hidden hands it to the new screen's default control, and once a
    // key was used (Enter with nothing focused too) that control takes the
    // focus when nothing has it, so Space presses the new screen's default.
    void screenChanging();
    void screenChanged();

    juce::Button* defaultButton() const;

private:
    std::vector<juce::Component*> visibleControls() const;
    juce::Component* focusedControl() const;
    juce::Component* defaultControl() const;
    void moveFocus (bool forwards);
    void useKeyboard();

    juce::ComboBox& languageBox;
    juce::Button& cancel;
    const std::array<juce::Button*, 2> buttons;
    bool keyboardInUse = false;
    juce::Component* focusedBeforeChange = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardControl)
};
