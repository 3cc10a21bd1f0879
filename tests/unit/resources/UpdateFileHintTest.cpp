// The update-file error's line in the twelve languages: it names the file,
// the folder and the section it is about, says that a file can be opened
// with the program in the words of that language's file manager, and keeps
// paths as they are.

#include "resources/UpdateFileHint.h"

#include <gtest/gtest.h>

namespace
{
constexpr int numLanguages = 12;

// What the system's file manager calls "Open with", per language, in the
// language tables' order.
const char* const openWithNames[numLanguages] = {
    "Open with",         "Ouvrir avec", "Öffnen mit", "Abrir con", "Apri con",      "Openen met",
    "Открыть с помощью", "Abrir com",   "打开方式",   "開啟檔案",  "연결 프로그램", "プログラムから開く",
};

const UpdateFileProblem checks[] = {UpdateFileProblem::cannotRead,   UpdateFileProblem::tooShort,
                                    UpdateFileProblem::tooLarge,     UpdateFileProblem::truncated,
                                    UpdateFileProblem::wrongModel,   UpdateFileProblem::checksum,
                                    UpdateFileProblem::nothingToSend};

bool namesSection (UpdateFileProblem p)
{
    return p == UpdateFileProblem::truncated || p == UpdateFileProblem::wrongModel ||
           p == UpdateFileProblem::checksum;
}

juce::String utf8 (const char* s)
{
    return juce::String::fromUTF8 (s);
}

// The line for the update file missing from folder.
juce::String missingHint (int language, const juce::String& folder)
{
    return updateFileHintText (language, UpdateFileProblem::missing, "KLV-R4_UP.upd", folder, 0);
}
} // namespace

TEST (UpdateFileHint, MissingNamesTheFileAndTheFolderOnALineOfItsOwn)
{
    const juce::String folder ("/home/dj/Downloads/KLV-R4 Updater");
    for (int language = 0; language < numLanguages; ++language)
    {
        SCOPED_TRACE (language);
        const auto hint = missingHint (language, folder);
        EXPECT_TRUE (hint.contains ("KLV-R4_UP.upd"));
        const auto lines = juce::StringArray::fromLines (hint);
        EXPECT_TRUE (lines.contains (folder)) << hint;
        EXPECT_TRUE (hint.contains (utf8 (openWithNames[language]))) << hint;
        EXPECT_FALSE (hint.containsAnyOf ("{}")) << hint;
    }
}

TEST (UpdateFileHint, NotARegularFileNamesItAndItsFolder)
{
    for (int language = 0; language < numLanguages; ++language)
    {
        SCOPED_TRACE (language);
        const auto hint =
            updateFileHintText (language, UpdateFileProblem::notAFile,
                                "C:\\Users\\dj\\Desktop\\KLV-R4_UP.upd", "C:\\Users\\dj\\Desktop", 0);
        EXPECT_TRUE (hint.contains ("KLV-R4_UP.upd"));
        EXPECT_FALSE (hint.contains ("Desktop\\KLV-R4_UP.upd")) << "the name, not the whole path: " << hint;
        EXPECT_TRUE (juce::StringArray::fromLines (hint).contains ("C:\\Users\\dj\\Desktop")) << hint;
        EXPECT_NE (hint, missingHint (language, "C:\\Users\\dj\\Desktop"));
    }
}

// Each check has its own words, different from the others' in every
// language, and names the section where it is about one.
TEST (UpdateFileHint, EachFailedCheckSaysWhichOneAndWhere)
{
    for (int language = 0; language < numLanguages; ++language)
    {
        SCOPED_TRACE (language);
        juce::StringArray seen;
        for (const auto problem : checks)
        {
            const auto hint =
                updateFileHintText (language, problem, "/media/usb/firmware-1.05.upd", "/media/usb", 7);
            EXPECT_TRUE (hint.contains ("firmware-1.05.upd")) << hint;
            EXPECT_FALSE (hint.contains ("/media/usb")) << hint;
            EXPECT_EQ (hint.contains ("7"), namesSection (problem)) << hint;
            EXPECT_TRUE (hint.contains (utf8 (openWithNames[language]))) << hint;
            EXPECT_FALSE (hint.containsAnyOf ("{}")) << hint;
            EXPECT_FALSE (seen.contains (hint)) << hint;
            seen.add (hint);
        }
    }
}

// A path is data: a name that holds a placeholder's word stays as it is.
TEST (UpdateFileHint, PathsAreShownAsTheyAre)
{
    const auto hint =
        updateFileHintText (0, UpdateFileProblem::missing, "{folder}.upd", "/tmp/{file}/{reason}%s", 0);
    EXPECT_TRUE (hint.startsWith ("{folder}.upd was not found in the folder:\n/tmp/{file}/{reason}%s\n"))
        << hint;
    EXPECT_TRUE (updateFileHintText (-1, UpdateFileProblem::missing, "a", "b", 0).isEmpty());
    EXPECT_TRUE (updateFileHintText (numLanguages, UpdateFileProblem::missing, "a", "b", 0).isEmpty());
}

TEST (UpdateFileHint, EnglishAsUsersReadIt)
{
    EXPECT_EQ (updateFileHintText (0, UpdateFileProblem::missing, "KLV-R4_UP.upd", "/opt/klv", 0),
               "KLV-R4_UP.upd was not found in the folder:\n/opt/klv\n"
               "An update file can also be opened with this program (Open with, or drop it on the program's "
               "icon).");
    EXPECT_TRUE (
        updateFileHintText (0, UpdateFileProblem::checksum, "/opt/klv/KLV-R4_UP.upd", "/opt/klv", 3)
            .startsWith ("KLV-R4_UP.upd did not pass a check: the checksum of section 3 does not match.\n"));
}

// Standard error gets one line: breaks become spaces, except between two
// characters of a script written without spaces; the path stays whole.
TEST (UpdateFileHint, OneLineForStandardError)
{
    const juce::String folder ("/home/dj/My Music/KLV");
    for (int language = 0; language < numLanguages; ++language)
    {
        SCOPED_TRACE (language);
        const auto hint = missingHint (language, folder);
        const auto line = updateFileHintOnOneLine (language, hint);
        EXPECT_FALSE (line.containsAnyOf ("\r\n")) << line;
        EXPECT_TRUE (line.contains (" " + folder + " ")) << line;
        EXPECT_EQ (line.removeCharacters (" "), hint.removeCharacters (" \n"));
    }

    EXPECT_EQ (updateFileHintOnOneLine (8, utf8 ("也可以用本程序打开更新文件：\n使用")),
               utf8 ("也可以用本程序打开更新文件：使用"));
    EXPECT_EQ (updateFileHintOnOneLine (11, utf8 ("ありません：\n/tmp\nファイル")),
               utf8 ("ありません： /tmp ファイル"));
    EXPECT_EQ (updateFileHintOnOneLine (10, utf8 ("없습니다.\n/tmp")), utf8 ("없습니다. /tmp"));
}
