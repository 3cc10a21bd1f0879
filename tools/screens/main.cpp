// Renders every screen of the program in every language to PNG files, from
// the program's own component code, for translators and reviewers; or writes
// the window's layout as JSON, the places the window tests look at and click.
//
// usage: klvscreens OUTPUT_FOLDER [UPDATE_FILE]
//        klvscreens --layout JSON_FILE

#include "controller/MainComponent.h"
#include "controller/ScreenLayout.h"
#include "look/AlineButton.h"
#include "look/ProgressLookAndFeel.h"
#include "resources/TxtLoader.h"
#include "tools/simulator/SimControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
// The client area of the program's window: its controller is laid out to
// fill it (app/MainWindow.cpp).
constexpr int clientWidth = 406, clientHeight = 156;

struct Shot
{
    const char* name;
    UpdateState state;
    bool validFile;
    ControllerAccess access = ControllerAccess::unknown; // a controller attached but not usable
    bool refusedStart = false; // Failed because the controller refused the update's start
};

const Shot shots[] = {
    {"1-language", UpdateState::SelectLanguage, true},
    {"2-not-connected", UpdateState::NotConnected, true},
    {"3-ready", UpdateState::Ready, true},
    {"4-updating", UpdateState::Updating, true},
    {"5-complete", UpdateState::Complete, true},
    {"6-failed", UpdateState::Failed, true},
    {"7-file-error", UpdateState::NotConnected, false},
    {"8-no-access", UpdateState::NotConnected, true, ControllerAccess::denied},
    {"9-in-use", UpdateState::NotConnected, true, ControllerAccess::inUse},
    {"10-refused-start", UpdateState::Failed, true, ControllerAccess::unknown, true},
};

const char* const languageCodes[] = {"en", "fr", "de",      "es",      "it", "nl",
                                     "ru", "pt", "zh-Hans", "zh-Hant", "ko", "ja"};

// Start, then the simulated controller's own percentages until a good part
// is done. The controller left mid-update by the last picture starts afresh.
void showUpdateMidWay (MainComponent& controller)
{
    klvsim::SimControl::reset();
    controller.getOkButton().onClick();
    const auto end = juce::Time::getMillisecondCounter() + 30000;
    while (controller.getDisplayedProgress() < 0.4 && !controller.isFinalScreen() &&
           juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    controller.quitProgram(); // the worker stops; the screen stays as it is
}

// Start, and the simulated controller refuses it as one still in an earlier
// update does.
void showRefusedStart (MainComponent& controller)
{
    klvsim::SimControl::reset();
    klvsim::SimControl::setCodeAt (1, 0xE0);
    controller.getOkButton().onClick();
    const auto end = juce::Time::getMillisecondCounter() + 30000;
    while (!controller.isFinalScreen() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    klvsim::SimControl::reset();
}

bool render (const juce::File& out, const juce::File& goodFolder, const juce::File& emptyFolder, int language,
             const Shot& shot)
{
    MainComponent::Settings settings;
    settings.updateFolder = shot.validFile ? goodFolder : emptyFolder;
    // The file error names where it looked: a folder as a user's would
    // read, the same in every run, rather than a temporary one.
    if (!shot.validFile)
        settings.updateFile = juce::File ("/home/dj/KLV-R4 Updater/KLV-R4_UP.upd");
    settings.quitApplication = false;
    settings.controllerAccess = [&shot] { return shot.access; };

    juce::Component window ("KLVUpdateProgram");
    MainComponent controller (settings);
    window.addAndMakeVisible (controller);
    window.setSize (clientWidth, clientHeight);
    controller.setBounds (0, 0, clientWidth, clientHeight);

    // Every language, whether or not this system has a locale for it.
    TxtLoader::getInstance()->setLanguage (language);
    controller.buildScreen();

    // OK on the language screen reads the controller's version; the other
    // screens are set directly from there.
    if (shot.state != UpdateState::SelectLanguage)
        controller.getOkButton().onClick();
    if (shot.state == UpdateState::Updating)
        showUpdateMidWay (controller);
    else if (shot.refusedStart)
        showRefusedStart (controller);
    else if (shot.state != UpdateState::SelectLanguage && shot.state != UpdateState::Ready)
        controller.setState (shot.state);

    juce::Image image (juce::Image::RGB, clientWidth, clientHeight, true);
    {
        juce::Graphics g (image);
        controller.paintEntireComponent (g, false);
    }

    const auto file = out.getChildFile (juce::String (languageCodes[language]) + "-" + shot.name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}
template <typename Value>
void writePlace (std::FILE* out, const char* name, juce::Rectangle<Value> place, bool last = false)
{
    const auto whole = place.toFloat().getSmallestIntegerContainer();
    std::fprintf (out, "    \"%s\": {\"x\": %d, \"y\": %d, \"width\": %d, \"height\": %d}%s\n", name,
                  whole.getX(), whole.getY(), whole.getWidth(), whole.getHeight(), last ? "" : ",");
}

// The window's places in client coordinates, as the controller lays them
// out. The body's top follows the heading the program measures; here it is
// the top below a heading of one line and its empty line, as on the
// language screen.
bool writeLayout (const char* path)
{
    using namespace ScreenLayout;
    const int w = clientWidth, h = clientHeight;
    const auto wide = blockArea (Area::wide, w, h, 0.0f);
    const auto list = listBounds (w, h);

    std::FILE* out = std::fopen (path, "w");
    if (out == nullptr)
        return false;
    std::fprintf (out, "{\n  \"text-height\": %g,\n", (double) textHeight);
    // The open language list hangs below the box, a row per language as high
    // as the box (look/LangLookAndFeel).
    std::fprintf (
        out,
        "  \"language-list\": {\"x\": %d, \"y\": %d, \"width\": %d, \"row-height\": %d, \"rows\": %d},\n",
        list.getX(), list.getBottom(), list.getWidth(), list.getHeight(), (int) std::size (languageCodes));
    std::fprintf (out, "  \"places\": {\n");
    writePlace (out, "client", juce::Rectangle<int> (0, 0, w, h));
    writePlace (out, "right-button", buttonBounds (false, w, h));
    writePlace (out, "left-button", buttonBounds (true, w, h));
    writePlace (out, "language-box", list);
    writePlace (out, "progress-bar", list);
    writePlace (out, "progress-fill", list.reduced (ProgressLookAndFeel::fillInset));
    writePlace (out, "icon", iconBounds());
    writePlace (out, "heading", wide);
    writePlace (out, "body", blockArea (Area::body, w, h, wide.getY() + 2 * textHeight));
    writePlace (out, "beside-icon", blockArea (Area::besideIcon, w, h, 0.0f), true);
    std::fprintf (out, "  }\n}\n");
    return std::fclose (out) == 0;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc == 3 && juce::String (argv[1]) == "--layout")
    {
        if (writeLayout (argv[2]))
            return 0;
        std::fprintf (stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    if (argc < 2)
    {
        std::fprintf (
            stderr, "usage: klvscreens OUTPUT_FOLDER [UPDATE_FILE]\n       klvscreens --layout JSON_FILE\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto out = cwd.getChildFile (argv[1]);
    out.createDirectory();

    // The update file is looked for by name in a folder: give it one.
    juce::TemporaryFile good, empty;
    good.getFile().createDirectory();
    empty.getFile().createDirectory();
    const auto updateFile = argc > 2 ? cwd.getChildFile (argv[2])
                                     : juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                           .getSiblingFile ("../demo/KLV-R4_UP.upd");
    if (!updateFile.copyFileTo (good.getFile().getChildFile ("KLV-R4_UP.upd")))
    {
        std::fprintf (stderr, "cannot read %s\n", updateFile.getFullPathName().toRawUTF8());
        return 2;
    }

    int written = 0;
    for (int language = 0; language < 12; ++language)
        for (const auto& shot : shots)
            written += render (out, good.getFile(), empty.getFile(), language, shot) ? 1 : 0;

    good.getFile().deleteRecursively();
    empty.getFile().deleteRecursively();
    std::printf ("%d pictures in %s\n", written, out.getFullPathName().toRawUTF8());
    return written == 12 * (int) std::size (shots) ? 0 : 1;
}
