// The update-file error's line for every kind of problem a file can have, in
// every language: on screen whole (a long folder shortened to its line),
// beside the icon and above the OK button.

#include "unit/controller/ControllerFixture.h"

#include "resources/UpdateFileHint.h"

using namespace controllertest;

namespace
{
// One way to spoil an update file. The name only labels failures, and a false result from make
// stops the test before a screen is judged against a file that was never prepared.
struct Problem
{
    const char* name;
    // Makes the problem at file; false when it cannot be made.
    std::function<bool (const juce::File& file)> make;
};

// The default file fills indexes 0, 1, 2 and 5, so index 7, the eighth section, is added here. The
// change runs after the data and mark are set and can therefore override them.
testfiles::Recipe withSection8 (std::function<void (testfiles::Section&)> change)
{
    auto recipe = defaultFile();
    recipe.sections[7] = {pattern (100, 9), 'Y'};
    change (recipe.sections[7]);
    return recipe;
}

// Cuts the built bytes from the end. cutBytes must not exceed the built size, because the unsigned
// subtraction would wrap to a huge length.
bool write (const juce::File& file, const testfiles::Recipe& recipe, size_t cutBytes = 0)
{
    auto bytes = testfiles::build (recipe);
    bytes.resize (bytes.size() - cutBytes);
    return file.getParentDirectory().createDirectory() && file.replaceWithData (bytes.data(), bytes.size());
}

const std::vector<Problem>& problems()
{
    static const std::vector<Problem> list{
        {"missing", [] (const juce::File& f) { return f.getParentDirectory().createDirectory().wasOk(); }},
        {"a folder", [] (const juce::File& f) { return f.createDirectory().wasOk(); }},
        {"too short", [] (const juce::File& f)
         { return f.getParentDirectory().createDirectory() && f.replaceWithText ("KLV"); }},
        {"a section's length too large", [] (const juce::File& f)
         { return write (f, withSection8 ([] (auto& s) { s.announcedLength = 0x1000000; })); }},
        {"cut inside section 8",
         [] (const juce::File& f) { return write (f, withSection8 ([] (auto&) {}), 20); }},
        {"section 8 for another model",
         [] (const juce::File& f) { return write (f, withSection8 ([] (auto& s) { s.tag = "KLV-R8 "; })); }},
        {"checksum of section 8", [] (const juce::File& f)
         { return write (f, withSection8 ([] (auto& s) { s.storedChecksum = 0x1234; })); }},
        {"version 0",
         [] (const juce::File& f)
         {
             auto recipe = defaultFile();
             recipe.version = "000";
             return write (f, recipe);
         }},
    };
    return list;
}

class FileErrorLines : public ControllerTest
{
};
} // namespace

TEST_F (FileErrorLines, EveryProblemFitsBesideTheIconInEveryLanguage)
{
    // The two folder names have 42 characters each, far more than the 281 pixels between x 105 and
    // the right margin of a 406-pixel window can show on one line.
    const auto deep = folder.getFile()
                          .getChildFile ("Firmware updates for the KLV-R4 controller")
                          .getChildFile ("KLV-R4 firmware 1.05 for Windows and Linux");

    for (const auto& problem : problems())
        for (int language = 0; language < TxtLoader::numLanguages; ++language)
        {
            destroy();
            // Each round starts without the folder: a directory left at the file's path by "a
            // folder" would block the next problem's write, and a leftover file would spoil
            // "missing".
            deep.deleteRecursively();
            // Set before create(), which copies the path into the controller's settings.
            updateFile = deep.getChildFile ("KLV-R4_UP.upd");
            ASSERT_TRUE (problem.make (updateFile)) << problem.name;
            create();
            // Fetched anew after each create(), since the text tables live only as long as the
            // controller.
            auto* txt = TxtLoader::getInstance();
            if (!txt->isLanguageAvailable (language))
                continue;
            SCOPED_TRACE (txt->getLanguageName (language) + " " + problem.name);
            controller->getLanguageBox().setSelectedId (language + 1, juce::sendNotificationSync);
            clickOk();
            ASSERT_EQ (controller->getModelIndex(), 0);

            // The table's text, then a line of its own below it.
            const auto shown = screenText();
            ASSERT_TRUE (shown.startsWith (squeezed (text (10)))) << shown;
            // Both lengths are squeezed, so line breaks and spaces cannot make up the 20 extra
            // characters.
            EXPECT_GT (shown.length(), squeezed (text (10)).length() + 20) << shown;

            auto& layout = controller->getTextLayout();
            const auto button = controller->getCancelButton().getBounds();
            for (int i = 0; i < layout.getNumGlyphs(); ++i)
                if (!layout.getGlyph (i).isWhitespace())
                {
                    const auto glyph = layout.getGlyph (i).getBounds();
                    EXPECT_GE (glyph.getX(), 105.0f - 0.5f) << "glyph " << i;
                    // With a width of 406, the limit is 386.5: the 20-pixel margin plus half a
                    // pixel of tolerance.
                    EXPECT_LE (glyph.getRight(), (float) controller->getWidth() - 20.0f + 0.5f)
                        << "glyph " << i;
                    if (glyph.getBottom() > (float) button.getY())
                    {
                        ADD_FAILURE() << "glyph " << i << " below the button's top: " << shown;
                        // Leaves only the glyph loop, so a screen reports this once and the
                        // remaining languages still run.
                        break;
                    }
                }
        }
}
