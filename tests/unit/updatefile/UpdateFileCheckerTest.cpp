/*
 * Builds update files in memory from a Recipe, alters the recipe or the finished bytes in one
 * known way, and compares what checkUpdateFile returns with values worked out by hand. The byte
 * counts and offsets follow one layout: a 36-byte file header, then eight sections of a 36-byte
 * header, data and a two-byte checksum, so a file without data has 36 + 8 * 38 = 340 bytes. Some
 * tests check the bytes straight from the vector, others through checkGuarded. Each test makes its
 * own recipe and shares no state, so the order they run in does not matter.
 */
#include "controller/updatefile/UpdateFileChecker.h"
#include "GuardedBytes.h"
#include "support/TestUpdateFiles.h"

#include <gtest/gtest.h>

#include <functional>

using testfiles::Recipe;

namespace
{
// Runs the check on the bytes as held by GuardedBytes instead of on the vector itself. A failed
// ok() is recorded with EXPECT_TRUE because ASSERT_TRUE needs a function returning void; the check
// still runs after it.
UpdateFileCheck checkGuarded (const std::vector<uint8_t>& bytes)
{
    GuardedBytes guarded (bytes);
    EXPECT_TRUE (guarded.ok());
    return checkUpdateFile (guarded.data(), guarded.size);
}

// One row of the edge-case table: a change to the reference recipe and the result it must give. A
// row for a valid file can stop after version, since the remaining defaults describe a check
// without an error.
struct Case
{
    const char* name;
    std::function<void (Recipe&)> change;
    bool valid;
    int32_t total;
    int version;
    UpdateFileError error = UpdateFileError::none;
    // Zero-based, with -1 for no section, while the messages count from one: errorSection 3 goes
    // with a text that starts "section 4".
    int errorSection = -1;
    // Only the start of the expected message, so a row can leave out computed values such as a
    // checksum.
    const char* errorText = "";
};

std::vector<uint8_t> buildCase (const Case& c)
{
    auto recipe = testfiles::referenceSpec();
    // Calling an empty std::function throws, so a row without a change gives the reference file as
    // it is.
    if (c.change)
        c.change (recipe);
    return testfiles::build (recipe);
}
} // namespace

TEST (UpdateFileChecker, ReferenceFileGivesTotalAndTable)
{
    const auto recipe = testfiles::referenceSpec();
    const auto bytes = testfiles::build (recipe);
    // 340 bytes of layout plus 100 bytes of data in the first section and 28 in the eighth. The
    // literal offsets in the other tests rest on this size.
    ASSERT_EQ (bytes.size(), 468u);

    const auto check = checkGuarded (bytes);

    EXPECT_TRUE (check.valid);
    EXPECT_TRUE (isUsableUpdateFile (check));
    EXPECT_EQ (check.total, 128);
    EXPECT_EQ (check.version, 102);
    EXPECT_EQ (check.sectionsRead, 8);
    EXPECT_EQ (check.error, UpdateFileError::none);
    EXPECT_EQ (check.errorText, "");

    for (size_t i = 0; i < 8; ++i)
    {
        const auto& data = recipe.sections[i].data;
        EXPECT_EQ (check.sections[i].sendFlag, (i == 0 || i == 7) ? 1 : 0) << i;
        EXPECT_EQ (check.sections[i].dataLength, data.size()) << i;
        EXPECT_EQ (check.sections[i].checksum, testfiles::shiftRegisterChecksum (data.data(), data.size()))
            << i;
    }
}

TEST (UpdateFileChecker, SectionDataOffsetsPointAtEachSectionsData)
{
    auto recipe = testfiles::referenceSpec();
    // Gives the six middle sections 13 to 78 bytes, each a different length, so that an offset
    // which skips or repeats a section's data lands in the wrong place.
    for (size_t i = 1; i < 7; ++i)
        recipe.sections[i].data = testfiles::pattern (i * 13, uint8_t (i));

    const auto bytes = testfiles::build (recipe);
    const auto check = checkUpdateFile (bytes.data(), bytes.size());
    ASSERT_TRUE (check.valid);

    EXPECT_EQ (UpdateFileFormat::sectionDataOffset (check.sections, 0), 72u);
    // From the start of section 1's data at 72, the next data lies past 100 data bytes, the
    // two-byte checksum and section 2's 36-byte header: 210.
    EXPECT_EQ (UpdateFileFormat::sectionDataOffset (check.sections, 1), 72u + 100 + 38);

    for (int i = 0; i < 8; ++i)
    {
        const auto offset = UpdateFileFormat::sectionDataOffset (check.sections, i);
        const auto& data = recipe.sections[(size_t) i].data;
        // Has to stop the test on failure, since std::equal below would otherwise run past the end
        // of bytes.
        ASSERT_LE (offset + data.size(), bytes.size());
        EXPECT_TRUE (std::equal (data.begin(), data.end(), bytes.begin() + (long) offset))
            << "section " << i + 1;
    }
}

TEST (UpdateFileChecker, DesignEdgeCases)
{
    // The total is the file size less 340, so five trailing bytes give 473 - 340 = 133. Version
    // characters are weighted by their distance from '0' without a digit check: "1A2" is 1 * 100 +
    // 17 * 10 + 2 = 272. A length above 24 bits is reported as too long even though the file also
    // ends before it; 0xFFFFFF still fits and is reported as truncated. A length of 101 takes in
    // the first checksum byte as data and reads the stored checksum one byte late, so it shows up
    // as a checksum error.
    const std::vector<Case> cases = {
        {"five extra bytes count in the total", [] (Recipe& s) { s.trailingBytes = 5; }, true, 133, 102},
        {"all sections empty gives total 0",
         [] (Recipe& s)
         {
             // The reference file has data in these two sections only. Without it the file is
             // still valid, merely with nothing to count.
             s.sections[0].data.clear();
             s.sections[7].data.clear();
         },
         true, 0, 102},
        {"version 000 reads as 0", [] (Recipe& s) { s.version = "000"; }, true, 128, 0},
        {"version bytes need not be digits", [] (Recipe& s) { s.version = "1A2"; }, true, 128, 272},
        {"lowercase y leaves a section unmarked", [] (Recipe& s) { s.sections[0].mark = 'y'; }, true, 128,
         102},
        {"empty section with checksum 00 00", [] (Recipe& s) { s.sections[3].storedChecksum = 0x0000; }, true,
         128, 102},
        {"empty section with a non-zero checksum", [] (Recipe& s) { s.sections[3].storedChecksum = 0x0100; },
         false, 0, 102, UpdateFileError::checksum, 3, "section 4: checksum 0x0100 stored, 0x0000 computed"},
        {"wrong checksum in the eighth section",
         [] (Recipe& s)
         {
             // The stored value is derived from the right checksum with its top and bottom bits
             // flipped, so it differs whatever the data is.
             const auto& d = s.sections[7].data;
             s.sections[7].storedChecksum =
                 uint16_t (testfiles::shiftRegisterChecksum (d.data(), d.size()) ^ 0x8001);
         },
         false, 0, 102, UpdateFileError::checksum, 7, "section 8: checksum 0x"},
        {"wrong stored checksum in the first section",
         [] (Recipe& s) { s.sections[0].storedChecksum = 0xBEEF; }, false, 0, 102, UpdateFileError::checksum,
         0, "section 1: checksum 0xBEEF stored, 0x"},
        {"section length one past 24 bits", [] (Recipe& s) { s.sections[1].announcedLength = 0x1000000; },
         false, 0, 102, UpdateFileError::sectionTooLong, 1, "section 2: data length 16777216 (0x1000000)"},
        {"section length 0xFFFFFFFF", [] (Recipe& s) { s.sections[5].announcedLength = 0xFFFFFFFF; }, false,
         0, 102, UpdateFileError::sectionTooLong, 5, "section 6: data length 4294967295"},
        {"largest 24-bit length far past the end of the file",
         [] (Recipe& s) { s.sections[2].announcedLength = 0xFFFFFF; }, false, 0, 102,
         UpdateFileError::sectionTruncated, 2, "file ends at byte 468 inside section 3"},
        {"length one too long reaches into the next section",
         [] (Recipe& s) { s.sections[0].announcedLength = 101; }, false, 0, 102, UpdateFileError::checksum, 0,
         "section 1: checksum"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = buildCase (c);
        const auto check = checkGuarded (bytes);

        EXPECT_EQ (check.valid, c.valid);
        EXPECT_EQ (check.total, c.total);
        EXPECT_EQ (check.version, c.version);
        // The bytes it was read from, digits or not.
        EXPECT_EQ (check.versionBytes, std::string (bytes.begin() + 20, bytes.begin() + 23));
        EXPECT_EQ (check.error, c.error);
        EXPECT_EQ (check.errorSection, c.errorSection);
        // Sections are read in order and the check ends at the first bad one, so its zero-based
        // index equals the number of sections read before it.
        EXPECT_EQ (check.sectionsRead, c.valid ? 8 : c.errorSection);
        // rfind from position 0 tests for a prefix. An empty errorText matches anything, so for
        // valid rows the message is left unchecked.
        EXPECT_EQ (check.errorText.rfind (c.errorText, 0), 0u) << check.errorText;
    }
}

TEST (UpdateFileChecker, NotUsableWithoutVersionOrData)
{
    auto recipe = testfiles::referenceSpec();
    recipe.version = "000";
    // The temporary vector lives until the end of this statement, long enough for the call. The
    // size can be written out because "000" is as long as the version it replaces.
    auto check = checkUpdateFile (testfiles::build (recipe).data(), 468);
    EXPECT_TRUE (check.valid);
    EXPECT_FALSE (isUsableUpdateFile (check));
    EXPECT_NE (describeUnusable (check).find ("version 0"), std::string::npos);

    Recipe empty;
    const auto bytes = testfiles::build (empty);
    ASSERT_EQ (bytes.size(), 340u);
    check = checkUpdateFile (bytes.data(), bytes.size());
    EXPECT_TRUE (check.valid);
    EXPECT_EQ (check.total, 0);
    EXPECT_FALSE (isUsableUpdateFile (check));
    EXPECT_NE (describeUnusable (check).find ("total 0"), std::string::npos);

    // Bytes after eight empty sections are data as far as the total goes.
    empty.trailingBytes = 1;
    // The file is now 341 bytes, so the total is 1 and the file becomes usable although no section
    // has data.
    const auto withTail = testfiles::build (empty);
    check = checkUpdateFile (withTail.data(), withTail.size());
    EXPECT_TRUE (isUsableUpdateFile (check));
    EXPECT_EQ (check.total, 1);
}

TEST (UpdateFileChecker, SendMarksOnlyUppercaseY)
{
    auto recipe = testfiles::referenceSpec();
    // 0xD9 is 'Y' (0x59) with the top bit set, which a comparison of the low seven bits would take
    // for a mark. Any other byte means unmarked and leaves the file valid.
    const char marks[8] = {'Y', 'y', 'N', 'n', 0, ' ', (char) 0xD9, 'Z'};
    for (size_t i = 0; i < 8; ++i)
        recipe.sections[i].mark = marks[i];

    const auto check = checkGuarded (testfiles::build (recipe));
    ASSERT_TRUE (check.valid);

    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (check.sections[i].sendFlag, marks[i] == 'Y' ? 1 : 0) << "section " << i + 1;
}

TEST (UpdateFileChecker, ModelTagMustMatchInEverySection)
{
    // Every wrong tag keeps the seven-byte length, so nothing after it moves and the tag is the
    // only fault. They differ in the last byte, in case, in the digit, or by having the blank in
    // front.
    const std::vector<std::string> wrongTags = {"KLV-R4_", "KLV-R4\t", "klv-r4 ",
                                                "KLV-r4 ", "KLV-R5 ",  " KLV-R4"};

    for (int section = 0; section < 8; ++section)
    {
        for (const auto& tag : wrongTags)
        {
            auto recipe = testfiles::referenceSpec();
            recipe.sections[(size_t) section].tag = tag;
            const auto check = checkGuarded (testfiles::build (recipe));

            SCOPED_TRACE ("section " + std::to_string (section + 1) + " tag " + tag);
            EXPECT_FALSE (check.valid);
            EXPECT_EQ (check.total, 0);
            EXPECT_EQ (check.error, UpdateFileError::modelTag);
            EXPECT_EQ (check.errorSection, section);
            EXPECT_EQ (check.sectionsRead, section);
            EXPECT_EQ (check.errorText.rfind ("section " + std::to_string (section + 1) + ": model tag", 0),
                       0u)
                << check.errorText;
        }
    }

    // The explicit length keeps the NUL, which a plain C string would lose. The message must show
    // it as \x00 instead of ending there. Section 5 starts at 36 + 138 + 3 * 38 = 288, and the tag
    // is its first field.
    const std::string nulTag ("KLV-R4\0", 7);
    auto recipe = testfiles::referenceSpec();
    recipe.sections[4].tag = nulTag;
    const auto check = checkGuarded (testfiles::build (recipe));
    EXPECT_EQ (check.errorText, "section 5: model tag \"KLV-R4\\x00\" at byte 288, expected \"KLV-R4 \"");
}

TEST (UpdateFileChecker, CutShortFilesAreInvalidAndNeverReadPastTheEnd)
{
    const auto full = testfiles::build (testfiles::referenceSpec());

    struct Cut
    {
        // Cuts sit on both sides of the layout's edges. Section 1 has its data at 72 to 171 and
        // its checksum at 172 and 173, so 173 bytes still end inside section 1 while 174 end
        // inside section 2. Section 8 has its data at 438 to 465 and needs all 468 bytes.
        size_t size;
        int section; // 1-based in the message, -1: header too short
    };

    // Inside the first header, inside section 1's header, data and checksum,
    // between sections, and in the last section's checksum.
    const Cut cuts[] = {{0, -1},  {22, -1}, {23, -1}, {35, -1}, {36, 1},  {71, 1},
                        {72, 1},  {171, 1}, {172, 1}, {173, 1}, {174, 2}, {211, 2},
                        {212, 3}, {400, 7}, {438, 8}, {465, 8}, {466, 8}, {467, 8}};

    for (const auto& cut : cuts)
    {
        SCOPED_TRACE ("cut at " + std::to_string (cut.size));
        const std::vector<uint8_t> bytes (full.begin(), full.begin() + (long) cut.size);
        const auto check = checkGuarded (bytes);

        EXPECT_FALSE (check.valid);
        EXPECT_EQ (check.total, 0);
        // The version occupies bytes 20 to 22, so 23 bytes are enough to report it even when the
        // 36-byte header is incomplete.
        EXPECT_EQ (check.version, cut.size >= 23 ? 102 : -1);
        EXPECT_EQ (check.versionBytes, cut.size >= 23 ? "102" : "");

        if (cut.section < 0)
        {
            EXPECT_EQ (check.error, UpdateFileError::fileTooShort);
            EXPECT_EQ (check.errorText,
                       "file shorter than its 36-byte header (" + std::to_string (cut.size) + " bytes)");
        }
        else
        {
            EXPECT_EQ (check.error, UpdateFileError::sectionTruncated);
            EXPECT_EQ (check.errorSection, cut.section - 1);
            EXPECT_EQ (check.sectionsRead, cut.section - 1);
            const auto expected = "file ends at byte " + std::to_string (cut.size) + " inside section " +
                                  std::to_string (cut.section) + " (";
            EXPECT_EQ (check.errorText.rfind (expected, 0), 0u) << check.errorText;
        }
    }

    // A null pointer with a non-zero size must come back as invalid.
    EXPECT_FALSE (checkUpdateFile (nullptr, 100).valid);
}

TEST (UpdateFileChecker, TotalMustFitIn24Bits)
{
    // The largest valid file: one section of 0xFFFFFF bytes.
    Recipe recipe;
    recipe.version = "999";
    recipe.sections[0].data.assign (0xFFFFFF, 0x5A);
    recipe.sections[0].mark = 'Y';
    auto bytes = testfiles::build (recipe);
    // 16777555 bytes in all. Taking off the 340 bytes of layout leaves exactly the largest total
    // that 24 bits can hold.
    ASSERT_EQ (bytes.size(), 340u + 0xFFFFFF);

    auto check = checkUpdateFile (bytes.data(), bytes.size());
    EXPECT_TRUE (check.valid) << check.errorText;
    EXPECT_EQ (check.total, 0xFFFFFF);
    EXPECT_EQ (check.version, 999);

    // One trailing byte more and the total no longer fits.
    bytes.push_back (0);
    check = checkUpdateFile (bytes.data(), bytes.size());
    EXPECT_FALSE (check.valid);
    EXPECT_EQ (check.total, 0);
    EXPECT_EQ (check.error, UpdateFileError::fileTooLarge);
    EXPECT_EQ (check.errorText.rfind ("file is 16777556 bytes, larger than", 0), 0u) << check.errorText;
}

TEST (UpdateFileChecker, OtherModelTagsCanBeAskedFor)
{
    auto recipe = testfiles::referenceSpec();
    for (auto& s : recipe.sections)
        s.tag = "KLV-X9 ";

    const auto bytes = testfiles::build (recipe);
    // The tag is compared with its trailing blank: the same text without it is refused, as are a
    // null tag and the default one, which this file does not carry.
    EXPECT_TRUE (checkUpdateFile (bytes.data(), bytes.size(), "KLV-X9 ").valid);
    EXPECT_FALSE (checkUpdateFile (bytes.data(), bytes.size()).valid);
    EXPECT_FALSE (checkUpdateFile (bytes.data(), bytes.size(), "KLV-X9").valid);
    EXPECT_FALSE (checkUpdateFile (bytes.data(), bytes.size(), nullptr).valid);
}
