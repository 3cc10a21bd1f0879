// Every screen's texts, buttons and places, in English and in one language
// of each script.

#include "unit/controller/ControllerFixture.h"

#include "platform/BridgeLibrary.h"
#include "resources/AccessHints.h"
#include "resources/MissingBridgeText.h"
#include "resources/RefusedStartHint.h"
#include "resources/UpdateFileHint.h"

using namespace controllertest;
using klvsim::SimControl;

namespace
{
// Every glyph of the screen's text right of the icon, inside the window's
// margin and above the button.
void expectTextBesideIconAboveButton (MainComponent& controller, const juce::Rectangle<int>& button)
{
    auto& layout = controller.getTextLayout();
    for (int i = 0; i < layout.getNumGlyphs(); ++i)
        if (!layout.getGlyph (i).isWhitespace())
        {
            const auto glyph = layout.getGlyph (i).getBounds();
            EXPECT_GE (glyph.getX(), 105.0f - 0.5f) << "glyph " << i;
            EXPECT_LE (glyph.getRight(), (float) controller.getWidth() - 20.0f + 0.5f) << "glyph " << i;
            EXPECT_LE (glyph.getBottom(), (float) button.getY()) << "glyph " << i;
        }
}

// Each test begins on the language screen, with the default update file already in the folder
// before the controller is built.
class Screens : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        writeFile (defaultFile());
        create();
    }

    void chooseLanguage (int index)
    {
        // Item ids are one above the language index, because a JUCE combo box uses id 0 for no
        // selection: German, index 2, has id 3. The synchronous notification lets the caller check
        // the new texts as soon as this returns.
        controller->getLanguageBox().setSelectedId (index + 1, juce::sendNotificationSync);
    }
};
} // namespace

// The right-hand button ends at 386, 20 pixels from the edge of the 406-pixel window, and the
// other one ends 10 pixels before it begins. The progress bar takes over the language box's
// rectangle.
TEST_F (Screens, PlacesAt406By156)
{
    EXPECT_EQ (controller->getLanguageBox().getBounds(), juce::Rectangle<int> (20, 76, 366, 20));
    EXPECT_EQ (controller->getOkButton().getBounds(), juce::Rectangle<int> (286, 116, 100, 20));
    EXPECT_EQ (controller->getCancelButton().getBounds(), juce::Rectangle<int> (176, 116, 100, 20));

    clickOk();
    // The first click leads to the ready screen and this one starts the update. The updating state
    // is waited for with the message loop running, not expected at once.
    clickOk();
    ASSERT_TRUE (pumpUntil ([this] { return controller->getState() == UpdateState::Updating; }));
    EXPECT_EQ (controller->getProgressBar().getBounds(), juce::Rectangle<int> (20, 76, 366, 20));
    EXPECT_TRUE (controller->getProgressBar().isVisible());
}

// The demo's window title says that it is the demo in the language on
// screen, and keeps saying so on the screens after the language screen; the
// program for real controllers has the table's title alone.
TEST_F (Screens, TheDemoSaysSoInItsTitleInEachLanguage)
{
    const char* const demoTitles[TxtLoader::numLanguages] = {
        "Updater Program (Demo)",
        "Programme de mise \xc3\xa0 jour (d\xc3\xa9mo)",
        "Update-Programm (Demo)",
        "Programa de actualizaci\xc3\xb3n (demo)",
        "Programma di aggiornamento (demo)",
        "Updateprogramma (demo)",
        "\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb3\xd1\x80\xd0\xb0\xd0\xbc\xd0\xbc\xd0\xb0 "
        "\xd0\xbe\xd0\xb1\xd0\xbd\xd0\xbe\xd0\xb2\xd0\xbb\xd0\xb5\xd0\xbd\xd0\xb8\xd1\x8f "
        "(\xd0\xb4\xd0\xb5\xd0\xbc\xd0\xbe\xd0\xb2\xd0\xb5\xd1\x80\xd1\x81\xd0\xb8\xd1\x8f)",
        "Programa de atualiza\xc3\xa7\xc3\xa3o (demo)",
        "\xe6\x9b\xb4\xe6\x96\xb0\xe7\xa8\x8b\xe5\xba\x8f\xef\xbc\x88\xe6\xbc\x94\xe7\xa4\xba\xe7\x89\x88\xef"
        "\xbc\x89",
        "\xe6\x9b\xb4\xe6\x96\xb0\xe7\xa8\x8b\xe5\xbc\x8f\xef\xbc\x88\xe7\xa4\xba\xe7\xaf\x84\xe7\x89\x88\xef"
        "\xbc\x89",
        "Updater Program (\xeb\x8d\xb0\xeb\xaa\xa8)",
        "\xe3\x82\xa2\xe3\x83\x83\xe3\x83\x97\xe3\x83\x87\xe3\x83\xbc\xe3\x83\x88\xe3\x83\x97\xe3\x83\xad"
        "\xe3\x82\xb0\xe3\x83\xa9\xe3\x83\xa0\xef\xbc\x88\xe3\x83\x87\xe3\x83\xa2\xe7\x89\x88\xef\xbc\x89",
    };

    for (const bool isDemo : {false, true})
    {
        destroy();
        demo = isDemo;
        create();

        for (int language = 0; language < TxtLoader::numLanguages; ++language)
        {
            if (!TxtLoader::getInstance()->isLanguageAvailable (language))
                continue;
            SCOPED_TRACE ((TxtLoader::getInstance()->getLanguageName (language) + (isDemo ? " demo" : ""))
                              .toStdString());
            chooseLanguage (language);
            const auto expected = isDemo ? juce::String::fromUTF8 (demoTitles[language])
                                         : TxtLoader::getInstance()->getText (TextEntry::windowTitle);
            EXPECT_EQ (window->getName(), expected);
        }

        // Back in English, then on the Ready screen.
        chooseLanguage (0);
        clickOk();
        ASSERT_EQ (controller->getState(), UpdateState::Ready);
        EXPECT_EQ (window->getName(), isDemo ? "Updater Program (Demo)" : "Updater Program");
    }
}

// Follows one successful update through its four screens. Texts are compared without spaces and
// line breaks, so a different line fitting does not fail the test.
TEST_F (Screens, EnglishTextsAndButtons)
{
    // Language screen.
    EXPECT_EQ (screenText(), squeezed ("Language Selections Please select a language."));
    EXPECT_TRUE (controller->getOkButton().isVisible());
    EXPECT_EQ (controller->getOkButton().getButtonText(), "OK");
    EXPECT_EQ (controller->getCancelButton().getButtonText(), "Cancel");
    EXPECT_TRUE (controller->getLanguageBox().isVisible());
    EXPECT_EQ (window->getName(), "Updater Program");

    // Ready, with the controller at 1.00 and the file at 1.02.
    clickOk();
    EXPECT_EQ (screenText(), squeezed ("Updates the version of your KLV-R4 firmware. "
                                       "Current Version: Ver. 1.00 Update Version: Ver. 1.02"));
    EXPECT_EQ (controller->getOkButton().getButtonText(), "Start");
    EXPECT_EQ (controller->getCancelButton().getButtonText(), "Close");
    EXPECT_EQ (controller->getCancelButton().getBounds(), juce::Rectangle<int> (176, 116, 100, 20));
    EXPECT_FALSE (controller->getLanguageBox().isVisible());

    // Updating: no buttons.
    clickOk();
    ASSERT_TRUE (pumpUntil ([this] { return controller->getState() == UpdateState::Updating; }));
    EXPECT_EQ (screenText(),
               squeezed ("Updating your KLV-R4 firmware. Please wait for a few moments until the "
                         "update process is complete."));
    EXPECT_FALSE (controller->getOkButton().isVisible());
    EXPECT_FALSE (controller->getCancelButton().isVisible());

    // Complete: "OK" alone, on the right.
    ASSERT_TRUE (pumpUntil ([this] { return controller->isFinalScreen(); }, 30000));
    EXPECT_EQ (controller->getState(), UpdateState::Complete);
    EXPECT_EQ (screenText(), squeezed ("The update of your version of the KLV-R4 firmware is now complete."));
    EXPECT_FALSE (controller->getOkButton().isVisible());
    EXPECT_TRUE (controller->getCancelButton().isVisible());
    // The button left here is the cancel button, renamed and moved to x 286, where the OK button
    // was. The OK button itself stays hidden, so a test that closes this screen must use the
    // cancel button.
    EXPECT_EQ (controller->getCancelButton().getButtonText(), "OK");
    EXPECT_EQ (controller->getCancelButton().getBounds(), juce::Rectangle<int> (286, 116, 100, 20));
}

TEST_F (Screens, NotConnectedFailedAndFileErrorShowTheIconBesideTheirText)
{
    // The controller has to be gone before OK is clicked, so settle lets the simulated bus go idle
    // and pumps the message loop first.
    klvsim::SimControl::unplug (klvsim::SimControl::attachedDevices().front());
    settle();
    clickOk();
    ASSERT_EQ (controller->getState(), UpdateState::NotConnected);
    EXPECT_EQ (screenText(), squeezed ("Your KLV-R4 is not connected."));
    EXPECT_EQ (controller->getCancelButton().getButtonText(), "Close");
    EXPECT_FALSE (controller->getOkButton().isVisible());

    // The text starts right of the icon.
    EXPECT_GE (controller->getTextLayout().getBoundingBox (0, -1, false).getX(), 105.0f);

    // The window is not on the desktop, so the component is painted into an image. The image
    // starts out transparent, so the grey background checked below must come from the painting.
    juce::Image image (juce::Image::ARGB, 406, 156, true);
    {
        juce::Graphics g (image);
        controller->paintEntireComponent (g, false);
    }
    // Inside the icon's square the yellow face shows; left of it the background.
    bool yellow = false;
    // Searches the 64-pixel square from (20, 15) and stops at the first hit. The colour is a
    // range, not one value, so smoothed or scaled icon pixels still count.
    for (int y = 15; y < 79 && !yellow; ++y)
        for (int x = 20; x < 84 && !yellow; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            yellow = c.getRed() > 200 && c.getGreen() > 180 && c.getBlue() < 120;
        }
    EXPECT_TRUE (yellow);
    EXPECT_EQ (image.getPixelAt (10, 40), juce::Colour (234, 234, 234));
    // x 95 lies between the icon's square, which ends before 84, and the text, which starts at 105
    // or later.
    EXPECT_EQ (image.getPixelAt (95, 40), juce::Colour (234, 234, 234));
}

TEST_F (Screens, LanguagesOfEachScriptRebuildTextTitleAndButtons)
{
    auto* txt = TxtLoader::getInstance();
    // German, Russian, Simplified Chinese, Korean, Japanese.
    for (int language : {2, 6, 8, 10, 11})
    {
        // A missing locale fails the test but not the loop, so the other scripts are still
        // checked.
        if (!txt->isLanguageAvailable (language))
        {
            ADD_FAILURE() << "no locale installed for language " << language;
            continue;
        }
        SCOPED_TRACE (language);
        chooseLanguage (language);
        EXPECT_EQ (txt->getCurrentLanguage(), language);
        // The expected texts come from the table of the language now chosen, so they must be read
        // after chooseLanguage, never stored before it.
        EXPECT_EQ (window->getName(), text (3));
        EXPECT_EQ (controller->getOkButton().getButtonText(), text (4));
        EXPECT_EQ (controller->getCancelButton().getButtonText(), text (6));
        EXPECT_EQ (screenText(), squeezed (text (8) + text (9)));
    }

    // Choosing the current language again still rebuilds.
    chooseLanguage (11);
    EXPECT_EQ (screenText(), squeezed (text (8) + text (9)));

    // Ready in Japanese: the versions in the table's own format.
    clickOk();
    EXPECT_TRUE (screenText().contains (squeezed (juce::String::fromUTF8 ("現在のバージョン　：　Ver1.00"))));
    EXPECT_TRUE (screenText().contains (squeezed (juce::String::fromUTF8 ("更新バージョン　：　Ver1.02"))));
    EXPECT_EQ (controller->getOkButton().getButtonText(), text (5));
}

TEST_F (Screens, LanguageBoxListsAvailableLanguagesInTheirOwnNames)
{
    auto* txt = TxtLoader::getInstance();
    auto& box = controller->getLanguageBox();
    // Counts rows in the box while i counts languages. An unavailable language takes no row, but
    // the ids do not close up: without language 1, language 2 would sit in row 1 and still have id
    // 3.
    int expected = 0;
    for (int i = 0; i < 12; ++i)
    {
        if (!txt->isLanguageAvailable (i))
            continue;
        EXPECT_EQ (box.getItemText (expected), txt->getLanguageName (i));
        EXPECT_EQ (box.getItemId (expected), i + 1);
        ++expected;
    }
    EXPECT_EQ (box.getNumItems(), expected);
    EXPECT_EQ (box.getSelectedId(), txt->getCurrentLanguage() + 1);
}

namespace
{
// Does not create the controller in SetUp, because each case needs its own file and its own
// simulated device in place first.
class Versions : public ControllerTest
{
};
} // namespace

TEST_F (Versions, ShownAsHundredsAndTwoDigits)
{
    // Versions are whole numbers of hundredths: digits "005" show as 0.05, and firmware 100 shows
    // as 1.00.
    struct Case
    {
        const char* fileDigits;
        int controllerFirmware;
        const char* current;
        const char* update;
    };
    for (const auto& c :
         {Case{"005", 0, "0.00", "0.05"}, Case{"102", 5, "0.05", "1.02"}, Case{"999", 100, "1.00", "9.99"}})
    {
        SCOPED_TRACE (c.fileDigits);
        auto recipe = defaultFile();
        recipe.version = c.fileDigits;
        writeFile (recipe);
        klvsim::SimControl::reset();
        // The bus comes out of its reset with a device attached. It is swapped for one with this
        // case's firmware before the controller is created.
        klvsim::SimControl::unplug (klvsim::SimControl::attachedDevices().front());
        klvsim::SimControl::plugController (c.controllerFirmware);

        create();
        clickOk();
        ASSERT_EQ (controller->getState(), UpdateState::Ready);
        EXPECT_TRUE (screenText().contains (squeezed (juce::String ("Current Version: Ver. ") + c.current)));
        EXPECT_TRUE (screenText().contains (squeezed (juce::String ("Update Version: Ver. ") + c.update)));
        // The old controller must be gone before the next case resets the bus and writes another
        // file.
        destroy();
    }
}

TEST_F (Screens, BodyStartsOneEmptyLineBelowTheHeading)
{
    clickOk();
    ASSERT_EQ (controller->getState(), UpdateState::Ready);

    // The body, "Current Version: ...", begins at x 40; the heading at x 20.
    auto& layout = controller->getTextLayout();
    // The first 'C' within half a pixel of x 40 marks the body; a 'C' elsewhere on the screen does
    // not count. The search relies on the English text, the language the test starts in.
    int body = -1;
    for (int i = 0; i < layout.getNumGlyphs() && body < 0; ++i)
        if (layout.getGlyph (i).getCharacter() == 'C' &&
            std::abs (layout.getGlyph (i).getLeft() - 40.0f) < 0.5f)
            body = i;
    // Rejects both -1, nothing found, and 0, which would leave no heading before the body.
    ASSERT_GT (body, 0);

    // The lowest edge of the heading's visible glyphs. Whitespace is left out, since glyphs of the
    // empty line could push the edge down and hide the gap being measured.
    float headingBottom = 0.0f;
    for (int i = 0; i < body; ++i)
        if (!layout.getGlyph (i).isWhitespace())
            headingBottom = juce::jmax (headingBottom, layout.getGlyph (i).getBottom());
    const float bodyTop = layout.getGlyph (body).getTop();

    ASSERT_GT (bodyTop, 0.0f);
    // One empty 13-pixel line between them.
    EXPECT_NEAR (bodyTop - headingBottom, 13.0f, 3.0f);
}

// A KLV-R4 that is attached but cannot be opened: the not-connected screen
// keeps its text and adds why and what to do, whole and above the button, in
// every language; it goes when the controller becomes usable or leaves.
TEST_F (Screens, NotConnectedSaysWhyAnAttachedControllerCannotBeUsed)
{
    klvsim::SimControl::unplug (klvsim::SimControl::attachedDevices().front());
    settle();

    for (const auto access : {ControllerAccess::denied, ControllerAccess::inUse})
        for (int language = 0; language < TxtLoader::numLanguages; ++language)
        {
            // The text tables live as long as the controller.
            destroy();
            controllerAccess = access;
            create();
            auto* txt = TxtLoader::getInstance();
            if (!txt->isLanguageAvailable (language))
                continue;
            SCOPED_TRACE (txt->getLanguageName (language) +
                          (access == ControllerAccess::denied ? " denied" : " in use"));
            controller->getLanguageBox().setSelectedId (language + 1, juce::sendNotificationSync);
            clickOk();
            ASSERT_EQ (controller->getState(), UpdateState::NotConnected);

            const auto hint = accessHintText (
                language, access == ControllerAccess::denied ? AccessHint::denied : AccessHint::inUse);
            ASSERT_TRUE (hint.isNotEmpty());
            EXPECT_TRUE (screenText().startsWith (squeezed (text (11).replace ("%s", "KLV-R4"))));
            EXPECT_TRUE (screenText().endsWith (squeezed (hint))) << screenText();

            // It names the KLV-R4 as every other screen does, and the rule
            // to install.
            EXPECT_TRUE (hint.contains ("KLV-R4"));
            EXPECT_EQ (hint.contains ("70-klv-r4.rules"), access == ControllerAccess::denied);

            // A hint broken into lines of its own (a script without spaces)
            // keeps each of them whole on one line.
            auto& layout = controller->getTextLayout();
            if (hint.containsChar ('\n'))
            {
                const int first = layout.getNumGlyphs() - hint.length();
                ASSERT_GE (first, 0);
                ASSERT_EQ (layout.getGlyph (first).getCharacter(), hint[0]);
                for (int i = first + 1; i < layout.getNumGlyphs(); ++i)
                {
                    if (hint[i - first - 1] != '\n')
                    {
                        EXPECT_EQ (layout.getGlyph (i).getBaselineY(), layout.getGlyph (i - 1).getBaselineY())
                            << "a line of the hint broke before glyph " << i - first;
                    }
                }
            }

            expectTextBesideIconAboveButton (*controller, controller->getCancelButton().getBounds());
        }

    // Usable now (or gone): the hint goes at the next check.
    controllerAccess = ControllerAccess::unknown;
    pumpFor (1300);
    EXPECT_EQ (screenText(), squeezed (text (11).replace ("%s", "KLV-R4")));
}

// A controller left mid-update refuses to start another (the simulated one
// answers 0xE0): the Failed screen keeps its text and adds that the
// controller may still be in that earlier update and what to do, whole and
// above the OK button, in every language. Another failure adds nothing.
TEST_F (Screens, FailedAfterARefusedStartSaysWhatToDo)
{
    const auto failedText = []
    {
        auto* txt = TxtLoader::getInstance();
        return squeezed (txt->getText (TextEntry::failedHeading) + txt->getText (TextEntry::failedReason));
    };

    // An update stopped midway, as by a program that was killed; then the
    // next run's Start.
    SimControl::setDelayMs (2);
    clickOk();
    clickOk();
    ASSERT_TRUE (pumpUntil ([] { return SimControl::outputReportCount() > 10; }));
    destroy();
    SimControl::setDelayMs (0);
    create();
    startAndFinish();
    ASSERT_EQ (controller->getState(), UpdateState::Failed);
    EXPECT_EQ (screenText(), failedText() + squeezed (refusedStartHintText (0)));

    for (int language = 0; language < TxtLoader::numLanguages; ++language)
    {
        destroy();
        SimControl::reset();
        SimControl::setCodeAt (1, 0xE0);
        create();
        if (!TxtLoader::getInstance()->isLanguageAvailable (language))
            continue;
        SCOPED_TRACE (TxtLoader::getInstance()->getLanguageName (language));
        chooseLanguage (language);
        startAndFinish();
        ASSERT_EQ (controller->getState(), UpdateState::Failed);

        const auto hint = refusedStartHintText (language);
        ASSERT_TRUE (hint.isNotEmpty());
        EXPECT_EQ (screenText(), failedText() + squeezed (hint));
        expectTextBesideIconAboveButton (*controller, controller->getCancelButton().getBounds());
    }

    // Refused later in the update: the controller had taken the start.
    destroy();
    SimControl::reset();
    SimControl::setCodeAt (3, 0xE5);
    create();
    startAndFinish();
    ASSERT_EQ (controller->getState(), UpdateState::Failed);
    EXPECT_EQ (screenText(), failedText());
}

// A program whose bridge is missing (as its loader tells as it starts) shows,
// past the language screen, a final screen that names the file, in the
// language chosen, with Close alone; the controller attached is never reached.
TEST_F (Screens, WithoutItsBridgeThePastLanguageScreenNamesTheFile)
{
    struct MissingBridge
    {
        MissingBridge() { platform::setMissingBridge ("hidbridge.dll"); }
        ~MissingBridge() { platform::setMissingBridge (nullptr); }
    } missing;

    for (int language = 0; language < TxtLoader::numLanguages; ++language)
    {
        destroy();
        SimControl::reset();
        create();
        if (!TxtLoader::getInstance()->isLanguageAvailable (language))
            continue;
        SCOPED_TRACE (TxtLoader::getInstance()->getLanguageName (language));
        chooseLanguage (language);
        clickOk();
        settle();
        EXPECT_TRUE (controller->isFinalScreen());

        const auto expected = missingBridgeText (language, "hidbridge.dll");
        EXPECT_TRUE (expected.contains ("hidbridge.dll"));
        EXPECT_TRUE (expected.contains ("KLV-R4"));
        EXPECT_EQ (screenText(), squeezed (expected));

        EXPECT_FALSE (controller->getOkButton().isVisible());
        auto& close = controller->getCancelButton();
        EXPECT_TRUE (close.isVisible());
        EXPECT_EQ (close.getButtonText(), text (7)); // Close
        EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (286, 116, 100, 20));
        expectTextBesideIconAboveButton (*controller, close.getBounds());

        // Lines broken by hand (scripts without spaces) stay whole.
        auto& layout = controller->getTextLayout();
        if (expected.containsChar ('\n'))
        {
            for (int i = 1; i < layout.getNumGlyphs(); ++i)
            {
                if (expected[i - 1] != '\n' && expected[i] != '\n')
                {
                    EXPECT_EQ (layout.getGlyph (i).getBaselineY(), layout.getGlyph (i - 1).getBaselineY())
                        << "a line broke before glyph " << i;
                }
            }
        }
    }
}

// The update-file error keeps its text and adds why, in every language,
// whole and above the OK button: a file missing from a folder whose name is
// far too long for one line (shown by its start and its end), and one that
// failed a check.
TEST_F (Screens, FileErrorSaysWhyInEveryLanguage)
{
    const auto deep = folder.getFile()
                          .getChildFile ("Firmware updates for the KLV-R4 controller, as downloaded")
                          .getChildFile ("2027-01 release of the maker, unpacked")
                          .getChildFile ("KLV-R4 firmware 1.05 for Windows and Linux");
    ASSERT_TRUE (deep.createDirectory());
    auto broken = defaultFile();
    broken.sections[7].storedChecksum = 0x1234;

    for (const bool missing : {true, false})
        for (int language = 0; language < TxtLoader::numLanguages; ++language)
        {
            destroy();
            updateFile = deep.getChildFile (missing ? "KLV-R4_UP.upd" : "broken.upd");
            if (!missing)
                writeFileAt (updateFile, broken);
            create();
            auto* txt = TxtLoader::getInstance();
            if (!txt->isLanguageAvailable (language))
                continue;
            SCOPED_TRACE (txt->getLanguageName (language) + (missing ? " missing" : " checksum"));
            chooseLanguage (language);
            clickOk();
            ASSERT_EQ (controller->getModelIndex(), 0);

            const auto folderPath = deep.getFullPathName();
            const auto hint = updateFileHintText (
                language, missing ? UpdateFileProblem::missing : UpdateFileProblem::checksum,
                missing ? updateFile.getFileName() : updateFile.getFullPathName(), folderPath, 8);
            ASSERT_TRUE (hint.isNotEmpty());
            const auto shown = screenText();
            EXPECT_TRUE (shown.startsWith (squeezed (text (10)))) << shown;

            if (hint.contains (folderPath))
            {
                // Around the folder the line is whole; of the folder, its
                // start and its last folder's name show.
                const auto before = hint.upToFirstOccurrenceOf (folderPath, false, false);
                const auto after = hint.fromFirstOccurrenceOf (folderPath, false, false);
                EXPECT_TRUE (shown.startsWith (squeezed (text (10) + before))) << shown;
                EXPECT_TRUE (shown.endsWith (squeezed (after))) << shown;
                EXPECT_TRUE (shown.contains (squeezed (folderPath.substring (0, 6)))) << shown;
                EXPECT_TRUE (shown.contains (squeezed ("Linux"))) << shown;
                EXPECT_FALSE (shown.contains (squeezed (folderPath))) << "the whole folder did not fit";
            }
            else
            {
                EXPECT_EQ (shown, squeezed (text (10) + hint));
            }

            expectTextBesideIconAboveButton (*controller, controller->getCancelButton().getBounds());
        }
}

// Chinese, Korean and Japanese screens draw their text as large as the Latin
// screens: the "KLV-R4" beside the CJK text is as tall as in English.
TEST_F (Screens, CjkTextAsLargeAsLatinText)
{
    // Measures the drawn outline rather than the font's height, which can differ between fonts for
    // letters of the same size. Without a 'K' it returns 0, which fails both checks that use it.
    const auto heightOfK = [this]
    {
        auto& layout = controller->getTextLayout();
        for (int i = 0; i < layout.getNumGlyphs(); ++i)
            if (layout.getGlyph (i).getCharacter() == 'K')
            {
                juce::Path outline;
                layout.getGlyph (i).createPath (outline);
                return outline.getBounds().getHeight();
            }
        return 0.0f;
    };

    clickOk();
    ASSERT_EQ (controller->getState(), UpdateState::Ready);
    const float latin = heightOfK();
    ASSERT_GT (latin, 6.0f);

    for (const int language : {8, 9, 10, 11})
    {
        // OK has already led away from the language screen, so each language needs a new
        // controller to choose it from the start.
        destroy();
        create();
        if (!TxtLoader::getInstance()->isLanguageAvailable (language))
            continue;
        SCOPED_TRACE (TxtLoader::getInstance()->getLanguageName (language));
        controller->getLanguageBox().setSelectedId (language + 1, juce::sendNotificationSync);
        clickOk();
        // Allows 8 percent either way: for a 10-pixel letter, 9.2 to 10.8.
        EXPECT_NEAR (heightOfK(), latin, latin * 0.08f);
    }
}
