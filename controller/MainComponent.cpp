/*
 * Drives the update window: the state, the model index and the missing-bridge text together select
 * one screen, and buildScreen turns that screen into laid-out text, visible controls and button
 * captions. Clicks and setState change the state and rebuild; paint only draws the text layout
 * that the last rebuild left. modelIndex is 1 for a usable update file and 0 otherwise, and it
 * decides both what the device link looks for and whether the screens after the language choice
 * are final. OK on the Ready screen starts the component's own thread, which does the transfer.
 * The constructor creates the parts in dependency order and the destructor ends the worker before
 * it takes them down.
 */
#include "controller/MainComponent.h"

#include "controller/KeyboardControl.h"
#include "controller/PeriodicCheck.h"
#include "controller/ScreenLayout.h"
#include "controller/TextFormat.h"
#include "controller/updatefile/UpdateFileFormat.h"
#include "controller/updatefile/UpdateFileReader.h"
#include "controller/updatefile/VersionText.h"
#include "device/HidCtrl.h"
#include "look/AlineButton.h"
#include "look/LangLookAndFeel.h"
#include "look/ProgressLookAndFeel.h"
#include "platform/BridgeLibrary.h"
#include "platform/Fonts.h"
#include "platform/ThreadStart.h"
#include "resources/AccessHints.h"
#include "resources/DemoTitle.h"
#include "resources/ImageLoader.h"
#include "resources/MissingBridgeText.h"
#include "resources/RefusedStartHint.h"
#include "resources/TxtLoader.h"
#include "resources/UpdateFileHint.h"

#include <cstdio>

namespace
{
const juce::Colour backgroundColour (234, 234, 234);
const juce::Colour progressForeground (61, 61, 61);
const juce::Colour progressBackground (8, 8, 8);

// The typeface JUCE can draw for the current language's font name.
juce::String currentTypeface()
{
    // The typeface depends on both the font name and the language, so it is looked up again at
    // each rebuild instead of being kept.
    auto* txt = TxtLoader::getInstance();
    return platform::typefaceFor (txt->getCurrentFontName(), txt->getCurrentLanguage());
}

// How the program's lines on standard error begin.
juce::String programName()
{
    // There is no application object when the component is hosted without one, as in the
    // round-trip bench; the fixed name stands in then.
    auto* app = juce::JUCEApplicationBase::getInstance();
    return app != nullptr ? app->getApplicationName() : juce::String ("KLVUpdateProgram");
}
} // namespace

MainComponent::MainComponent() : MainComponent (Settings{}) {}

MainComponent::MainComponent (Settings s)
    : juce::Thread ("MainComponent"), settings (std::move (s)), missingBridge (platform::missingBridge())
{
    // Texts first: everything built below shows them.
    TxtLoader::createInstance();
    ImageLoader::createInstance();
    auto* txt = TxtLoader::getInstance();

    // Only a raw pointer to the look reaches the box, so the look is a member that has to outlive
    // it; the destructor releases the box first.
    languageLook = std::make_unique<LangLookAndFeel>();
    languageBox = std::make_unique<juce::ComboBox> ("langs");
    addAndMakeVisible (*languageBox);
    languageBox->setLookAndFeel (languageLook.get());
    languageBox->onChange = [this] { languageChosen(); };
    // Item ids are the language index plus one, because a ComboBox keeps id 0 for nothing
    // selected: language 0 is item 1, and languageChosen subtracts the one again. Unavailable
    // languages are left out without shifting the ids of the others.
    for (int i = 0; i < TxtLoader::numLanguages; ++i)
        if (txt->isLanguageAvailable (i))
            languageBox->addItem (txt->getLanguageName (i), i + 1);
    // Without notification: onChange is already set, and languageChosen would rebuild the screen
    // before the buttons and the keyboard control exist.
    languageBox->setSelectedId (txt->getCurrentLanguage() + 1, juce::dontSendNotification);

    progressLook = std::make_unique<ProgressLookAndFeel>();
    // The bar keeps a reference to displayedProgress and reads it on its own timer, so progress is
    // shown by changing that member, not by calling the bar.
    progressBar = std::make_unique<juce::ProgressBar> (displayedProgress);
    addAndMakeVisible (*progressBar);
    progressBar->setLookAndFeel (progressLook.get());
    progressBar->setColour (juce::ProgressBar::foregroundColourId, progressForeground);
    progressBar->setColour (juce::ProgressBar::backgroundColourId, progressBackground);

    // Goes over the addresses of the two owning pointers, so the loop can fill them; the address
    // also tells which of the two names to give.
    for (auto* button : {&okButton, &cancelButton})
    {
        *button = std::make_unique<AlineButton> (button == &okButton ? "OK" : "Cancel");
        addAndMakeVisible (**button);
        (*button)->setFontStyle (juce::Font::bold);
        (*button)->setColour (juce::TextButton::buttonColourId, backgroundColour);
        (*button)->setColour (juce::TextButton::buttonOnColourId, backgroundColour);
    }

    // An explicitly given file wins over the folder. This sets modelIndex, which the device link's
    // open and the first screen below depend on.
    readUpdateFileAt (settings.updateFile != juce::File() ? settings.updateFile
                                                          : updateFileIn (settings.updateFolder));

    keyboard = std::make_unique<KeyboardControl> (*languageBox, *okButton, *cancelButton);
    // A controller that is there but cannot be opened sends no message when
    // that changes: the not-connected screen asks the bridge now and then.
    accessCheck = std::make_unique<PeriodicCheck> (1000, [this] { checkControllerAccess(); });
    // Marks a single pixel in the corner for repainting, so a tick costs next to nothing. It
    // starts switched on for the language screen, and setState keeps it on only there.
    paintKeeper = std::make_unique<PeriodicCheck> (1000, [this] { repaint (0, 0, 1, 1); });
    paintKeeper->setOn (true);

    okButton->onClick = [this] { okClicked(); };
    cancelButton->onClick = [this] { quitProgram(); };

    deviceLink = std::make_unique<HidCtrl>();
    channel = std::make_unique<TransferChannel> (*deviceLink, *this);
    // A link that fails to open never reports: no controller is ever found.
    // Without the bridge there is none to open (the loader said why).
    if (missingBridge.isEmpty() && !deviceLink->open (this, modelIndex))
        std::fprintf (stderr, "%s: the device bridge did not start (%s): no controller can be updated\n",
                      programName().toRawUTF8(), platform::threadRefused);

    // Last on purpose: the size change calls resized and so buildScreen at once, which uses the
    // keyboard control, the buttons, the progress bar and, for version texts, the channel.
    setSize (400, 150);
}

MainComponent::~MainComponent()
{
    // A quit asked for by the system while an update runs arrives here
    // without quitProgram: end the worker before anything it uses goes.
    stopWorker();
    // After the worker has ended, so that an update it left pending is dropped too and does not
    // run on a half-destroyed component.
    cancelPendingUpdate();

    // Components before the looks they use; the device link before the
    // image store and the text tables.
    accessCheck = nullptr;
    paintKeeper = nullptr;
    // Its destructor takes its key listener off the box and both buttons, so it has to go while
    // they still exist.
    keyboard = nullptr;
    languageBox = nullptr;
    progressBar = nullptr;
    okButton = nullptr;
    cancelButton = nullptr;
    languageLook = nullptr;
    progressLook = nullptr;

    // The link was opened with this component as its listener and the channel was built on the
    // link: close it first, then release the channel, then the link itself.
    deviceLink->close();
    channel = nullptr;
    deviceLink = nullptr;

    ImageLoader::deleteInstance();
    TxtLoader::deleteInstance();
    textLayout.clear();
}

// Whether a state is an end point that setState must not leave. Complete and Failed are in any
// case; without a usable file or without the bridge, everything after the language screen is too.
// So NotConnected is final with modelIndex 0, where nothing can be updated, but not with
// modelIndex 1, where a controller may still be plugged in.
bool MainComponent::isFinal (UpdateState s) const noexcept
{
    return s == UpdateState::Complete || s == UpdateState::Failed ||
           ((modelIndex == 0 || missingBridge.isNotEmpty()) && s != UpdateState::SelectLanguage);
}

ScreenLayout::Screen MainComponent::currentScreen() const noexcept
{
    return ScreenLayout::screenFor (state, modelIndex, missingBridge.isNotEmpty());
}

bool MainComponent::isFinalScreen() const noexcept
{
    return isFinal (state);
}

// Fills the placeholders of a text with the one argument its screen line asks for. A version is
// passed as two pieces, its whole part and its hundredths; the file's version is -1 when the file
// is not usable.
juce::String MainComponent::textWithArgument (TextEntry entry, ScreenLayout::Argument argument) const
{
    const auto& text = TxtLoader::getInstance()->getText (entry);
    const auto version = [&] (int v) {
        return formatText (text, {VersionText::whole (v), VersionText::hundredths (v)});
    };

    switch (argument)
    {
        case ScreenLayout::Argument::modelName:
            return formatText (text, {TxtLoader::getInstance()->getText (modelNameEntry (modelIndex))});
        case ScreenLayout::Argument::controllerVersion:
            return version (channel->getControllerFirmwareVersion());
        case ScreenLayout::Argument::fileVersion:
            return version (updateFile.isUsable() ? updateFile.check.version : -1);
        case ScreenLayout::Argument::none:
            break;
    }
    return text;
}

// Appends the current screen's blocks to textLayout, which the caller must have cleared. Blocks
// are handled in order because each one leaves in bodyTop the height at which a following body may
// start.
void MainComponent::addTextBlocks()
{
    const auto typeface = currentTypeface();
    const auto screen = currentScreen();
    float bodyTop = 0.0f;

    for (const auto& block : ScreenLayout::textBlocks (screen))
    {
        juce::StringArray lines;
        for (const auto& line : block.lines)
            lines.add (textWithArgument (line.entry, line.argument));

        auto text = lines.joinIntoString ("\n");
        if (block.heading)
            text << "\n\n";
        // The hint follows the block's own text after an empty line, or stands alone when the
        // block has no text.
        if (const auto hint = hintFor (screen); hint.isNotEmpty())
            text << (text.isEmpty() ? "" : "\n\n") << hint;

        const auto area = ScreenLayout::blockArea (block.area, getWidth(), getHeight(), bodyTop);
        const auto font = platform::inTypeface (
            juce::Font (ScreenLayout::textHeight, block.heading ? juce::Font::bold : juce::Font::plain),
            typeface);
        // The line limit is the number of whole text heights that fit the area: 100 pixels at a
        // height of 15 would give 6 lines. Text that is still too long is squeezed horizontally
        // down to the minimum scale.
        textLayout.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                  juce::Justification::topLeft,
                                  (int) (area.getHeight() / ScreenLayout::textHeight),
                                  ScreenLayout::minimumHorizontalScale);

        // The body starts below the heading's last glyph, its trailing empty
        // line included. That glyph is a line break, which some platforms
        // give no width, and a bounding box leaves empty glyphs out: its own
        // bottom is taken instead.
        if (const auto n = textLayout.getNumGlyphs(); n > 0)
            bodyTop = textLayout.getGlyph (n - 1).getBottom();
    }
}

// Brings everything visible into line with the state, language, file and access answer. It can be
// called repeatedly with nothing changed. The visibility changes must stay between screenChanging
// and screenChanged: the first notes which control has the focus, and the second moves it on if
// that control was hidden.
void MainComponent::buildScreen()
{
    auto* txt = TxtLoader::getInstance();
    const auto typeface = currentTypeface();
    keyboard->screenChanging();

    juce::Font::setFallbackFontName (typeface);

    // There is no parent during construction, so the window gets its title only from a rebuild
    // after the component was added to it.
    if (auto* window = getParentComponent())
        window->setName (txt->getText (TextEntry::windowTitle) +
                         (settings.demo ? demoTitleSuffix (txt->getCurrentLanguage()) : juce::String()));

    // addTextBlocks appends, and it reads the last glyph to place the body, so glyphs of the
    // previous screen must be gone.
    textLayout.clear();
    addTextBlocks();

    if (state == UpdateState::SelectLanguage)
    {
        languageBox->setVisible (true);
        // Without notification, since languageChosen would call buildScreen again from inside this
        // call.
        languageBox->setSelectedId (txt->getCurrentLanguage() + 1, juce::dontSendNotification);
        // Makes the box lay out its inner label again for the current language even though its
        // bounds are the same; setBounds with an unchanged size would not.
        languageBox->resized();
    }
    else
    {
        languageBox->setVisible (false);
    }

    progressBar->setVisible (state == UpdateState::Updating);

    // For screen readers: the buttons are read by their texts, the language
    // box by the language it shows (JUCE's choice) and the screen's heading.
    languageBox->setDescription (txt->getText (TextEntry::languageHeading));
    progressBar->setTitle (textWithArgument (TextEntry::updatingHeading, ScreenLayout::Argument::modelName));

    okButton->setFontName (typeface);
    cancelButton->setFontName (typeface);

    const auto screen = currentScreen();
    // With no screen to show, the buttons keep their last texts, places and visibility.
    if (screen != ScreenLayout::Screen::none)
    {
        const auto buttons = ScreenLayout::buttons (screen);
        for (auto [button, recipe] :
             {std::pair{okButton.get(), buttons.ok}, {cancelButton.get(), buttons.cancel}})
        {
            button->setVisible (recipe.visible);
            button->setText (txt->getText (recipe.entry));
            button->setBounds (ScreenLayout::buttonBounds (recipe.leftSlot, getWidth(), getHeight()));
        }
    }

    keyboard->screenChanged();
    repaint();
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    // A missing icon image leaves its place empty; the text is drawn all the same.
    if (ScreenLayout::showsWarningIcon (currentScreen()))
        if (const auto icon = ImageLoader::getInstance()->getImage (0); icon.isValid())
            g.drawImage (icon, ScreenLayout::iconBounds());

    g.setColour (juce::Colours::black);
    textLayout.draw (g);
}

void MainComponent::resized()
{
    // First, because the button layout below asks whether OK is visible, and buildScreen decides
    // that. It also wraps the text to the new size.
    buildScreen();

    languageBox->setBounds (ScreenLayout::listBounds (getWidth(), getHeight()));
    progressBar->setBounds (ScreenLayout::listBounds (getWidth(), getHeight()));

    if (okButton->isVisible())
    {
        // Cancel takes the left slot only beside a visible OK; on its own it moves to the right
        // one.
        okButton->setBounds (ScreenLayout::buttonBounds (false, getWidth(), getHeight()));
        cancelButton->setBounds (ScreenLayout::buttonBounds (true, getWidth(), getHeight()));
    }
    else
    {
        cancelButton->setBounds (ScreenLayout::buttonBounds (false, getWidth(), getHeight()));
    }
}

void MainComponent::setState (UpdateState newState)
{
    // A late request cannot replace a result: once Complete is shown, a NotConnected arriving
    // afterwards changes nothing.
    if (isFinal (state))
        return;

    // Taken before the state changes, so the line on standard error is written on the step into
    // the file-error screen only.
    const bool fileErrorBefore =
        ScreenLayout::screenFor (state, modelIndex) == ScreenLayout::Screen::fileError;
    state = newState;
    buildScreen();
    if (!fileErrorBefore && ScreenLayout::screenFor (state, modelIndex) == ScreenLayout::Screen::fileError)
        reportFileError();

    const bool notConnected = currentScreen() == ScreenLayout::Screen::notConnected;
    accessCheck->setOn (notConnected);
    paintKeeper->setOn (state == UpdateState::SelectLanguage);
    // Asks at once, so the hint does not wait for the first tick of the periodic check.
    if (notConnected)
        checkControllerAccess();
}

void MainComponent::checkControllerAccess()
{
    const auto seen =
        currentScreen() == ScreenLayout::Screen::notConnected
            ? (settings.controllerAccess ? settings.controllerAccess() : ControllerAccess::unknown)
            : ControllerAccess::unknown;
    // The periodic check calls this again and again, and only a changed answer is worth a rebuild:
    // denied, denied, inUse rebuilds for the first and the third. Without an access function in
    // the settings the answer stays unknown and no hint appears.
    if (seen == access)
        return;
    access = seen;
    buildScreen();
}

// The extra text for a screen, empty when it has none. The access answer counts only on the
// not-connected screen, so a value left from an earlier visit does not show elsewhere.
juce::String MainComponent::hintFor (ScreenLayout::Screen screen) const
{
    const int language = TxtLoader::getInstance()->getCurrentLanguage();
    if (screen == ScreenLayout::Screen::missingBridge)
        return missingBridgeText (language, missingBridge);
    if (screen == ScreenLayout::Screen::failed)
        return startRefused ? refusedStartHintText (language) : juce::String();
    if (screen == ScreenLayout::Screen::fileError)
        return fileErrorHint (false);
    if (screen != ScreenLayout::Screen::notConnected)
        return {};

    switch (access)
    {
        case ControllerAccess::denied:
            return accessHintText (language, AccessHint::denied);
        case ControllerAccess::inUse:
            return accessHintText (language, AccessHint::inUse);
        case ControllerAccess::unknown:
            break;
    }
    return {};
}

// Reads the text back from the laid-out glyphs, so it gives what was fitted on the screen,
// shortened paths included, and not the source texts.
juce::String MainComponent::getScreenText()
{
    juce::String text;
    for (int i = 0; i < textLayout.getNumGlyphs(); ++i)
        text += juce::String::charToString (textLayout.getGlyph (i).getCharacter());
    return text;
}

void MainComponent::languageChosen()
{
    auto* txt = TxtLoader::getInstance();
    const int language = languageBox->getSelectedId() - 1;
    if (language != txt->getCurrentLanguage())
        txt->setLanguage (language);

    buildScreen();
}

// OK means something different on each screen: on the language screen it picks Ready or
// NotConnected from the link's present state, on Ready it starts the transfer, and anywhere else
// it quits.
void MainComponent::okClicked()
{
    if (state == UpdateState::SelectLanguage)
    {
        const bool connected = deviceLink->getConnectionState() != 0;
        channel->setControllerFirmwareVersion (connected ? deviceLink->getFirmwareVersion() : -1);
        setState (connected ? UpdateState::Ready : UpdateState::NotConnected);
    }
    else if (state == UpdateState::Ready && modelIndex != 0)
    {
        // The Ready screen stays up until the state changes, so a second quick click can arrive
        // with the worker already running; it is ignored.
        if (!isThreadRunning())
        {
            // Before the thread starts, so the worker cannot run ahead of the preparation.
            channel->prepare();
            if (!startThread())
            {
                std::fprintf (stderr, "%s: the update did not start (%s): nothing was sent\n",
                              programName().toRawUTF8(), platform::threadRefused);
                // Failed is final, so the next OK quits instead of trying again.
                setState (UpdateState::Failed);
            }
        }
    }
    else
    {
        quitProgram();
    }
}

juce::KeyListener& MainComponent::getKeyboardControl() noexcept
{
    return *keyboard;
}

// ---- The update file ------------------------------------------------------

void MainComponent::readUpdateFileAt (const juce::File& file)
{
    updateFile = readUpdateFile (file);

    // The same rule as klvupd's: a file the tool calls usable is the one the program updates with.
    modelIndex = updateFile.isUsable() ? 1 : 0;
}

namespace
{
// Groups the checker's errors into the fewer problems that have a text of their own. A file can
// pass without error and still be unusable, which is the case after the switch.
UpdateFileProblem problemOf (const UpdateFileCheck& check)
{
    switch (check.error)
    {
        case UpdateFileError::fileMissing:
            return UpdateFileProblem::missing;
        case UpdateFileError::notAFile:
            return UpdateFileProblem::notAFile;
        case UpdateFileError::cannotRead:
        case UpdateFileError::noMemory:
        case UpdateFileError::fileChanged:
            return UpdateFileProblem::cannotRead;
        case UpdateFileError::fileTooShort:
            return UpdateFileProblem::tooShort;
        case UpdateFileError::fileTooLarge:
        case UpdateFileError::sectionTooLong:
            return UpdateFileProblem::tooLarge;
        case UpdateFileError::sectionTruncated:
            return UpdateFileProblem::truncated;
        case UpdateFileError::modelTag:
            return UpdateFileProblem::wrongModel;
        case UpdateFileError::checksum:
            return UpdateFileProblem::checksum;
        case UpdateFileError::none:
            break;
    }
    // Valid, but no version above 0 or no data.
    return UpdateFileProblem::nothingToSend;
}

// A path on screen: whole when it fits one line of width pixels, otherwise
// its start and its end, the middle left out, so a deep folder leaves the
// screen room for the whole line.
juce::String fittedPath (const juce::String& path, const juce::Font& font, float width)
{
    if (font.getStringWidthFloat (path) <= width)
        return path;

    // Binary search for the largest length whose shortened path still fits. mid is rounded up so
    // that each step makes progress: with lo 4 and hi 5 it is 5, whereas rounding down would give
    // 4 and, if that fits, loop forever. Below 4 it does not go, so a very narrow width still gets
    // a path, though too wide.
    int lo = 4, hi = path.length();
    while (lo < hi)
    {
        const int mid = (lo + hi + 1) / 2;
        if (font.getStringWidthFloat (shortenedInTheMiddle (path, mid)) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return shortenedInTheMiddle (path, lo);
}
} // namespace

// With wholePath the paths stay complete, for standard error; otherwise each is shortened to the
// width of the file-error screen's first text block.
juce::String MainComponent::fileErrorHint (bool wholePath) const
{
    const auto problem = problemOf (updateFile.check);
    const auto font = platform::inTypeface (juce::Font (ScreenLayout::textHeight), currentTypeface());
    const auto width =
        ScreenLayout::blockArea (ScreenLayout::textBlocks (ScreenLayout::Screen::fileError).front().area,
                                 getWidth(), getHeight(), 0.0f)
            .getWidth();
    const auto shown = [&] (const juce::String& path)
    { return wholePath ? path : fittedPath (path, font, width); };

    const auto& path = updateFile.file;
    // For a missing file the name is enough, since its folder is passed along separately.
    const auto file = problem == UpdateFileProblem::missing ? path.getFileName() : path.getFullPathName();
    const auto folder = path.getParentDirectory().getFullPathName();
    // Sections count from 1 in the message: errorSection 0 is passed on as 1.
    return updateFileHintText (TxtLoader::getInstance()->getCurrentLanguage(), problem, shown (file),
                               shown (folder), updateFile.check.errorSection + 1);
}

void MainComponent::reportFileError() const
{
    const int language = TxtLoader::getInstance()->getCurrentLanguage();
    const auto line = TxtLoader::getInstance()->getText (TextEntry::fileError) + " " +
                      updateFileHintOnOneLine (language, fileErrorHint (true));
    std::fprintf (stderr, "%s: %s\n", programName().toRawUTF8(), line.toRawUTF8());
}

bool MainComponent::openUpdateFile (const juce::File& file)
{
    // Not while the worker may be reading the current file, nor after an update has ended. The
    // file-error screen is let through, so a usable file can replace a refused one.
    if (isThreadRunning() || state == UpdateState::Updating || state == UpdateState::Complete ||
        state == UpdateState::Failed)
        return false;

    const int modelBefore = modelIndex;
    readUpdateFileAt (file);

    // The device link looks for the model it was opened with: none while
    // there was no usable file.
    if (modelIndex != modelBefore)
    {
        // Going from no usable file to one reopens the link with model 1; replacing one usable
        // file by another leaves the link and its connection alone.
        deviceLink->close();
        if (!deviceLink->open (this, modelIndex))
            std::fprintf (stderr, "%s: the device bridge did not start (%s): no controller can be updated\n",
                          programName().toRawUTF8(), platform::threadRefused);
    }

    if (state != UpdateState::SelectLanguage)
    {
        // Past the language screen: the new file's screen, as OK would have
        // chosen it.
        const bool connected = modelIndex != 0 && deviceLink->getConnectionState() != 0;
        channel->setControllerFirmwareVersion (connected ? deviceLink->getFirmwareVersion() : -1);
        // Set directly, not through setState, which would refuse to leave the file-error screen or
        // might judge it by the new file's model. The steps setState would add, the access check
        // and the file-error report, are therefore done here.
        state = connected ? UpdateState::Ready : UpdateState::NotConnected;
        const bool notConnected =
            ScreenLayout::screenFor (state, modelIndex) == ScreenLayout::Screen::notConnected;
        // Forgets the answer from before, so an old hint does not return if the new check has
        // nothing to say.
        access = ControllerAccess::unknown;
        accessCheck->setOn (notConnected);
        if (notConnected)
            checkControllerAccess();
        if (modelIndex == 0)
            reportFileError();
    }
    buildScreen();
    return true;
}
