#include "controller/KeyboardControl.h"

KeyboardControl::KeyboardControl (juce::ComboBox& box, juce::Button& ok, juce::Button& cancelButton)
    : languageBox (box), cancel (cancelButton), buttons{&ok, &cancelButton}
{
    for (auto* c : std::initializer_list<juce::Component*>{&box, &ok, &cancelButton})
    {
        c->setWantsKeyboardFocus (true);
        c->setMouseClickGrabsKeyboardFocus (false);
        c->addKeyListener (this);
    }

    // A click on the box's text would hand the focus on to the box itself:
    // the box takes the focus only once the keyboard is in use.
    box.setWantsKeyboardFocus (false);
}

void KeyboardControl::useKeyboard()
{
    keyboardInUse = true;
    languageBox.setWantsKeyboardFocus (true);
}

KeyboardControl::~KeyboardControl()
{
    for (auto* b : buttons)
        b->removeKeyListener (this);
    languageBox.removeKeyListener (this);
}

std::vector<juce::Component*> KeyboardControl::visibleControls() const
{
    std::vector<juce::Component*> controls;
    if (languageBox.isVisible())
        controls.push_back (&languageBox);
    for (auto* b : buttons)
        if (b->isVisible())
            controls.push_back (b);

    // Reading order: top to bottom, then left to right.
    std::sort (controls.begin(), controls.end(),
               [] (auto* a, auto* b)
               {
                   const auto pa = a->getPosition(), pb = b->getPosition();
                   return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
               });
    return controls;
}

juce::Component* KeyboardControl::focusedControl() const
{
    for (auto* c : visibleControls())
        if (c->hasKeyboardFocus (false))
            return c;
    return nullptr;
}

juce::Button* KeyboardControl::defaultButton() const
{
    juce::Button* rightmost = nullptr;
    for (auto* b : buttons)
        if (b->isVisible() && (rightmost == nullptr || b->getX() > rightmost->getX()))
            rightmost = b;
    return rightmost;
}

juce::Component* KeyboardControl::defaultControl() const
{
    if (languageBox.isVisible())
        return &languageBox;
    return defaultButton();
}

void KeyboardControl::moveFocus (bool forwards)
{
    const auto controls = visibleControls();
    if (controls.empty())
        return;

    const auto it = std::find (controls.begin(), controls.end(), focusedControl());
    juce::Component* next = nullptr;
    if (it == controls.end())
        next = forwards ? controls.front() : controls.back();
    else if (forwards)
        next = std::next (it) == controls.end() ? controls.front() : *std::next (it);
    else
        next = it == controls.begin() ? controls.back() : *std::prev (it);

    useKeyboard();
    next->grabKeyboardFocus();
}

bool KeyboardControl::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const int code = key.getKeyCode();
    auto* focused = focusedControl();
    auto* focusedButton = dynamic_cast<juce::Button*> (focused);

    if (code == juce::KeyPress::tabKey)
    {
        moveFocus (!key.getModifiers().isShiftDown());
        return true;
    }

    if (code == juce::KeyPress::returnKey || (code == juce::KeyPress::spaceKey && focusedButton != nullptr))
    {
        auto* button = focusedButton != nullptr ? focusedButton : defaultButton();
        if (button == nullptr)
            return false;
        // The button's own click: it acts as on a mouse release. A key
        // pressed it, so the screen it leads to gives its default button
        // the focus (screenChanged), and Space goes on from there.
        useKeyboard();
        button->triggerClick();
        return true;
    }

    if (code == juce::KeyPress::escapeKey)
    {
        // Cancel, Close, or the final screens' only button: each ends the program.
        if (!cancel.isVisible())
            return false;
        cancel.triggerClick();
        return true;
    }

    const bool arrow = code == juce::KeyPress::downKey || code == juce::KeyPress::upKey;

    // The box is the language screen's first control: the arrows reach it
    // before Tab has focused anything.
    if (arrow && focused == nullptr && languageBox.isShowing())
    {
        useKeyboard();
        languageBox.grabKeyboardFocus();
        focused = &languageBox;
    }

    if (focused != nullptr && focused == &languageBox && (arrow || code == juce::KeyPress::spaceKey))
    {
        languageBox.showPopup();
        return true;
    }
    return false;
}

void KeyboardControl::screenChanging()
{
    focusedBeforeChange = focusedControl();
}

void KeyboardControl::screenChanged()
{
    // Hiding the focused control has already handed the focus to whichever
    // control JUCE picks; the screen's default is the one to have it.
    const bool lost = focusedBeforeChange != nullptr && !focusedBeforeChange->isVisible();
    focusedBeforeChange = nullptr;
    if (!lost && (!keyboardInUse || focusedControl() != nullptr))
        return;
    if (auto* c = defaultControl(); c != nullptr && c->isShowing())
        c->grabKeyboardFocus();
}
