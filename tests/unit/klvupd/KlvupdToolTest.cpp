// Drives the real klvupd binary from the build's bin folder.

#include "controller/updatefile/UpdateFileReader.h"
#include "support/KlvupdRun.h"
#include "support/NonRegularFiles.h"
#include "support/TestUpdateFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace
{
using klvupdtest::Run;
using Errors = klvupdtest::Options::Errors;

// Standard output, and standard error too when asked, as a script sees them.
Run runKlvupd (const juce::StringArray& arguments, bool withErrors = false)
{
    return klvupdtest::runKlvupd (arguments, {withErrors ? Errors::merged : Errors::dropped});
}

// Fixture that gives each test its own scratch folder and turns names in it into full paths for
// the command line. The tests run the built binary as a child process and judge it by exit code,
// output text and the files it leaves.
class KlvupdTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without the binary there is nothing to drive, so the test is skipped, not failed.
        // GoogleTest still calls TearDown after a skip, which is harmless as the folder was not
        // created yet.
        if (!klvupdtest::binary().existsAsFile())
            GTEST_SKIP() << "klvupd is not built at " << klvupdtest::binary().getFullPathName();

        // createTempFile only picks an unused name; the folder itself comes into being here.
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Puts bytes into the folder and returns the full path, ready to be an argument. It is not for
    // empty files: replaceWithData deletes the target when it gets no bytes, so those come from
    // sized.
    juce::String write (const juce::String& name, const std::vector<uint8_t>& bytes)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file.getFullPathName();
    }

    // A file that is missing or cannot be read gives an empty vector, as the load result is not
    // checked. A comparison with known non-empty content therefore fails if the file has vanished.
    std::vector<uint8_t> readBytes (const juce::String& name)
    {
        juce::MemoryBlock block;
        folder.getChildFile (name).loadFileAsData (block);
        const auto* p = static_cast<const uint8_t*> (block.getData());
        return {p, p + block.getSize()};
    }

    juce::String path (const juce::String& name) { return folder.getChildFile (name).getFullPathName(); }

    // A file of size bytes (zeros, without writing them), by its path.
    juce::String sized (const juce::String& name, off_t size)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.create().wasOk());
        // Growing a file by truncate leaves a hole that reads as zeros, so a 16 MiB input costs
        // next to no disk space or time.
        EXPECT_EQ (truncate (file.getFullPathName().toRawUTF8(), size), 0);
        return file.getFullPathName();
    }

    // The names of the files in the folder, sorted, separated by spaces.
    juce::String fileNames() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
            names.add (f.getFileName());
        // Directory order is not fixed; sorting makes the joined text comparable with a literal.
        names.sort (false);
        return names.joinIntoString (" ");
    }

    // GoogleTest builds a new fixture object for each test, so each test gets a new name here.
    juce::File folder = juce::File::createTempFile ("klvupd-test");
};

// Reads four bytes, lowest first: 64 00 00 00 in hex gives 100. Each byte is widened to uint32_t
// before its shift, as a byte of 0x80 or more shifted by 24 would not fit a signed int. The caller
// must make sure that at + 3 lies inside b.
uint32_t le32 (const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t (b[at]) | uint32_t (b[at + 1]) << 8 | uint32_t (b[at + 2]) << 16 |
           uint32_t (b[at + 3]) << 24;
}

// Four upper-case digits, as both the file and the inspect table show a checksum: 0xAB becomes
// "00AB". toHexString alone gives lower case without leading zeros.
juce::String hex4 (uint16_t v)
{
    return juce::String::toHexString ((int) v).paddedLeft ('0', 4).toUpperCase();
}
} // namespace

// Checks the written bytes at fixed offsets first, then with the reader and with inspect, so that
// a mistake shared by writer and reader would still show.
TEST_F (KlvupdTool, BuildWritesTheFormatAndInspectReadsItBack)
{
    // Only the first and the last of the eight sections get data, with different lengths and
    // patterns. Swapped sections or a wrong offset after the empty ones in between would be
    // noticed.
    const auto first = testfiles::pattern (100, 11);
    const auto last = testfiles::pattern (28, 12);
    const auto a = write ("a.bin", first);
    const auto b = write ("b.bin", last);

    const auto built = runKlvupd ({"build", "-o", path ("out.upd"), "--firmware-version", "102", "--section",
                                   "1:Y:" + a, "--section", "8:N:" + b});
    ASSERT_EQ (built.exitCode, 0) << built.out;

    const auto bytes = readBytes ("out.upd");
    // 36 bytes of file header, eight times 38 bytes around the section data (a 36-byte section
    // header and a 2-byte checksum), and 100 + 28 bytes of data: 36 + 304 + 128 = 468. The ASSERT
    // also protects the fixed indexes used below.
    ASSERT_EQ (bytes.size(), 468u);
    EXPECT_EQ (std::string (bytes.begin() + 20, bytes.begin() + 23), "102");

    // Each start is the one before plus 38 plus the data length: 36 + 38 + 100 = 174, then steps
    // of 38 across the empty sections up to 402.
    const size_t starts[8] = {36, 174, 212, 250, 288, 326, 364, 402};
    const std::vector<uint8_t>* data[8] = {};
    data[0] = &first;
    data[7] = &last;
    const std::vector<uint8_t> none;

    for (size_t i = 0; i < 8; ++i)
    {
        SCOPED_TRACE ("section " + std::to_string (i + 1));
        // A section that was not asked for must still be there, with length 0 and the checksum of
        // no data.
        const auto& d = data[i] != nullptr ? *data[i] : none;
        const auto s = starts[i];
        // The expected checksum is computed from the input by the test support code, not taken
        // from what the tool wrote.
        const auto crc = testfiles::shiftRegisterChecksum (d.data(), d.size());

        EXPECT_EQ (std::string (bytes.begin() + (long) s, bytes.begin() + (long) s + 7), "KLV-R4 ");
        // Section 1 was given Y and section 8 N; the six that were not given must carry N as well.
        EXPECT_EQ (bytes[s + 15], i == 0 ? 'Y' : 'N');
        // The checksum is stored twice: here as four hex digits in the section header, and below
        // as two raw bytes behind the data.
        EXPECT_EQ (juce::String (std::string (bytes.begin() + (long) s + 20, bytes.begin() + (long) s + 24)),
                   hex4 (crc));
        EXPECT_EQ (le32 (bytes, s + 32), d.size());
        EXPECT_TRUE (std::equal (d.begin(), d.end(), bytes.begin() + (long) s + 36));
        // Low byte first: a checksum of 0x1234 ends the section as 0x34 0x12.
        EXPECT_EQ (bytes[s + 36 + d.size()], crc & 0xFF);
        EXPECT_EQ (bytes[s + 37 + d.size()], crc >> 8);
    }

    // The program's own reader accepts it.
    const auto check = readUpdateFile (folder.getChildFile ("out.upd")).check;
    EXPECT_TRUE (check.valid) << check.errorText;
    // The total counts section data only, 100 + 28, without headers and checksums.
    EXPECT_EQ (check.total, 128);
    EXPECT_EQ (check.version, 102);

    const auto inspected = runKlvupd ({"inspect", path ("out.upd")});
    EXPECT_EQ (inspected.exitCode, 0);
    EXPECT_TRUE (inspected.out.contains ("Version:  1.02")) << inspected.out;
    EXPECT_TRUE (inspected.out.contains ("Valid:    yes")) << inspected.out;
    EXPECT_TRUE (inspected.out.contains ("Total:    128 bytes")) << inspected.out;
    // The column widths are part of the expected text, so a change to the table layout in inspect
    // has to be made here too.
    EXPECT_TRUE (inspected.out.contains ("      1  Y          100  0x" + hex4 (check.sections[0].checksum)))
        << inspected.out;
    EXPECT_TRUE (inspected.out.contains ("      8  N           28  0x" + hex4 (check.sections[7].checksum)))
        << inspected.out;
}

// The text shows what the file holds once: a byte the checker escaped is not
// escaped again, and version bytes that are not digits are named as such.
TEST_F (KlvupdTool, TextOfOddBytes)
{
    struct Case
    {
        const char* name;
        std::function<void (testfiles::Recipe&)> change;
        const char* version;
        const char* error;
    };

    // The program's number is each byte minus '0', weighted 100, 10 and 1. Three bytes of 0x05
    // give (5 - 48) * 111 = -4773. In "1:0" the colon counts as 10, so 100 + 100 + 0 = 200, which
    // is above 0 and leaves the file valid. The odd tag keeps the 7 characters of a real one, so
    // the later offsets do not move.
    const std::vector<Case> cases = {
        {"a newline in a tag", [] (testfiles::Recipe& s) { s.sections[1].tag = "\n# Upda"; },
         "Version:  1.02\n", "Error:    section 2: model tag \"\\x0A# Upda\" at byte "},
        {"version bytes that are not digits", [] (testfiles::Recipe& s) { s.version = "\x05\x05\x05"; },
         "Version:  not digits (bytes 0x05 0x05 0x05), which the program reads as -4773, not a version\n",
         "Error:    version -4773: the program needs a version above 0\n"},
        {"digits and a colon", [] (testfiles::Recipe& s) { s.version = "1:0"; },
         "Version:  not digits (bytes 0x31 0x3A 0x30), which the program reads as 200 (2.00)\n",
         "Valid:    yes\n"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh recipe for each case, so that one case's change does not reach the next.
        auto recipe = testfiles::referenceSpec();
        c.change (recipe);
        const auto run = runKlvupd ({"inspect", write ("odd.upd", testfiles::build (recipe))});
        EXPECT_TRUE (run.out.contains (c.version)) << run.out;
        EXPECT_TRUE (run.out.contains (c.error)) << run.out;
        // The C++ literal stands for two backslashes, which is what an escape that was escaped
        // again would show.
        EXPECT_FALSE (run.out.contains ("\\\\")) << run.out;
    }
}

TEST_F (KlvupdTool, JsonForValidAndInvalidFiles)
{
    struct Case
    {
        const char* name;
        std::function<void (testfiles::Recipe&)> change;
        int exitCode;
        bool valid;
        int version;
        int total;
        int sections;
        const char* error;
    };

    // The sections column counts the sections read before the first fault: a fault in section 3
    // leaves 2, one in section 6 leaves 5. A bad version leaves all 8 listed. The total is 0 for
    // each invalid file, whatever its sections hold.
    const std::vector<Case> cases = {
        {"valid", nullptr, 0, true, 102, 128, 8, ""},
        {"bad checksum in section 3", [] (testfiles::Recipe& s) { s.sections[2].storedChecksum = 0x1234; }, 1,
         false, 102, 0, 2, "section 3: checksum 0x1234 stored, 0x0000 computed"},
        {"version 000", [] (testfiles::Recipe& s) { s.version = "000"; }, 1, false, 0, 0, 8,
         "version 0: the program needs a version above 0"},
        {"wrong tag in section 6", [] (testfiles::Recipe& s) { s.sections[5].tag = "KLV-R4_"; }, 1, false,
         102, 0, 5, "section 6: model tag \"KLV-R4_\" at byte 326, expected \"KLV-R4 \""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto recipe = testfiles::referenceSpec();
        if (c.change)
            c.change (recipe);

        const auto run = runKlvupd ({"inspect", "--json", write ("case.upd", testfiles::build (recipe))});
        EXPECT_EQ (run.exitCode, c.exitCode);

        const auto json = juce::JSON::parse (run.out);
        ASSERT_TRUE (json.isObject()) << run.out;
        // The type is checked apart from the value, because a juce::var holding a number or text
        // would also convert to bool.
        EXPECT_TRUE (json["valid"].isBool());
        EXPECT_EQ ((bool) json["valid"], c.valid);
        EXPECT_EQ ((int) json["version"], c.version);
        EXPECT_EQ ((int) json["total"], c.total);
        EXPECT_EQ (json["error"].toString(), juce::String (c.error));

        const auto* sections = json["sections"].getArray();
        ASSERT_NE (sections, nullptr);
        // The size has to be right before element 0 is used below; no case expects fewer than 2
        // sections.
        ASSERT_EQ (sections->size(), c.sections);

        // No case changes section 1, so its entry must be complete even when a later section is at
        // fault.
        const auto& s1 = recipe.sections[0].data;
        EXPECT_TRUE ((*sections)[0]["send"].isBool());
        EXPECT_TRUE ((bool) (*sections)[0]["send"]);
        EXPECT_TRUE (json["versionDigits"].isBool());
        // This tells whether the version bytes are digits, not whether the version is usable:
        // "000" is true here too.
        EXPECT_TRUE ((bool) json["versionDigits"]);
        EXPECT_EQ ((int) (*sections)[0]["length"], 100);
        EXPECT_EQ ((int) (*sections)[0]["checksum"], testfiles::shiftRegisterChecksum (s1.data(), s1.size()));
    }

    const auto cut = testfiles::build (testfiles::referenceSpec());
    // 20 bytes end just before the version digits at offsets 20 to 22, so there is no version to
    // read and -1 stands in for it.
    const auto run = runKlvupd ({"inspect", "--json", write ("cut.upd", {cut.begin(), cut.begin() + 20})});
    EXPECT_EQ (run.exitCode, 1);
    const auto json = juce::JSON::parse (run.out);
    EXPECT_EQ ((int) json["version"], -1);
    EXPECT_EQ (json["sections"].getArray()->size(), 0);
    EXPECT_EQ (json["error"].toString(), "file shorter than its 36-byte header (20 bytes)");
}

TEST_F (KlvupdTool, UsageErrorsAndUnreadableFilesExitWith2)
{
    // Code 2 means that the command could not be carried out; code 1 is kept for a file that
    // inspect read and found invalid. Scripts can tell the two apart, also with --json.
    const struct
    {
        juce::StringArray args;
        int exitCode;
    } cases[] = {
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"--help"}, 0},
        {{"inspect", "--help"}, 0},
        {{"build", "--help"}, 0},
        {{"inspect"}, 2},
        {{"inspect", "--yaml", "x.upd"}, 2},
        {{"inspect", path ("missing.upd")}, 2},
        {{"inspect", "--json", path ("missing.upd")}, 2},
        {{"inspect", folder.getFullPathName()}, 2},
        {{"build", "--firmware-version", "102"}, 2},
        {{"build", "-o", path ("x.upd")}, 2},
    };

    for (const auto& c : cases)
        EXPECT_EQ (runKlvupd (c.args).exitCode, c.exitCode) << c.args.joinIntoString (" ");

    EXPECT_TRUE (runKlvupd ({"build", "--help"}).out.contains ("--section N:MARK:PATH"));
}

TEST_F (KlvupdTool, BuildRefusesWhatCannotBeValidAndLeavesNoFile)
{
    const auto data = write ("data.bin", testfiles::pattern (10, 1));
    // big is one byte above the section limit of 0xFFFFFF. half fits by itself, but two of them
    // add up to 0x1000000, one byte above what the sections may hold together.
    const auto big = sized ("big.bin", 0x1000000), half = sized ("half.bin", 0x800000);
    const auto empty = sized ("empty.bin", 0);

    // An existing output must survive every refusal untouched.
    const std::vector<uint8_t> previous = {'o', 'l', 'd'};
    write ("out.upd", previous);

    // Each row is meant to be refused for the one reason beside it, so the rest of its arguments
    // must stay acceptable. Otherwise another message could come first.
    const struct
    {
        juce::StringArray args;
        const char* reason;
    } refusals[] = {
        {{"--firmware-version", "0", "--section", "1:Y:" + data}, "version 0 cannot be written"},
        {{"--firmware-version", "1000", "--section", "1:Y:" + data}, "version 1000 cannot be written"},
        {{"--firmware-version", "1.2", "--section", "1:Y:" + data}, "version '1.2' is not a whole number"},
        {{"--firmware-version", "102", "--section", "0:Y:" + data}, "the section number must be 1 to 8"},
        {{"--firmware-version", "102", "--section", "9:Y:" + data}, "the section number must be 1 to 8"},
        {{"--firmware-version", "102", "--section", "2:Y:" + data, "--section", "2:N:" + data},
         "section 2 is given twice"},
        {{"--firmware-version", "102", "--section", "1:y:" + data}, "the mark must be Y or N"},
        {{"--firmware-version", "102", "--section", "1:YES:" + data}, "the mark must be Y or N"},
        {{"--firmware-version", "102", "--section", "1:Y"}, "is not N:MARK:PATH"},
        {{"--firmware-version", "102", "--section", "1:Y:" + path ("missing.bin")},
         "missing.bin does not exist"},
        {{"--firmware-version", "102", "--section", "1:Y:" + folder.getFullPathName()},
         "is a folder, not a file"},
        {{"--firmware-version", "102", "--section", "1:Y:" + big},
         "big.bin has 16777216 bytes; a section holds at most 16777215"},
        {{"--firmware-version", "102", "--section", "1:Y:" + half, "--section", "2:Y:" + half},
         "the sections hold 16777216 bytes together"},
        {{"--firmware-version", "102"}, "every section is empty"},
        {{"--firmware-version", "102", "--section", "4:Y:" + empty}, "every section is empty"},
    };

    for (const auto& refusal : refusals)
    {
        auto args = refusal.args;
        args.insert (0, "build");
        args.insert (1, "-o");
        args.insert (2, path ("out.upd"));

        // The reason goes to standard error, so it has to be merged into run.out to be found
        // there.
        const auto run = runKlvupd (args, true);
        EXPECT_EQ (run.exitCode, 2) << args.joinIntoString (" ");
        EXPECT_TRUE (run.out.contains (refusal.reason)) << run.out;
        // Compared after each refusal and not once at the end, so that a failure names the
        // arguments that damaged the file.
        EXPECT_EQ (readBytes ("out.upd"), previous) << args.joinIntoString (" ");
    }

    // Nothing half-written lies beside the output either.
    EXPECT_EQ (fileNames(), "big.bin data.bin empty.bin half.bin out.upd");

    // A refusal for a missing output folder, too.
    EXPECT_EQ (
        runKlvupd ({"build", "-o", path ("no/such/out.upd"), "--version", "1", "--section", "1:Y:" + data})
            .exitCode,
        2);
    EXPECT_FALSE (folder.getChildFile ("no").exists());
}

// ---- Inputs that are not plain files at rest ---------------------------------

namespace
{
// Standard output thrown away, standard error kept apart, and a time limit.
klvupdtest::Options errorsApart (int limitMs = 10000)
{
    klvupdtest::Options o;
    o.errors = Errors::apart;
    o.keepOutput = false;
    o.limitMs = limitMs;
    return o;
}

// Uses lstat, so a symbolic link is reported as a link and not as what it points to. A path that
// does not exist is of no kind.
bool isKind (const juce::String& path, mode_t kind)
{
    // The word struct is needed because stat is also the name of a function; the empty braces zero
    // the structure.
    struct stat st
    {
    };
    return lstat (path.toRawUTF8(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}
} // namespace

TEST_F (KlvupdTool, InspectRefusesWhatIsNotARegularFileAtOnce)
{
    // Nobody writes to this FIFO. A plain open for reading would wait for a writer without end, so
    // the tool has to look at the file's kind before it opens it for reading.
    const auto fifo = path ("KLV-R4_UP.upd");
    ASSERT_TRUE (nonregular::makeFifo (fifo));

    const struct
    {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"inspect", fifo.toStdString()}, "is a FIFO (named pipe), not a regular file"},
        {{"inspect", "--json", fifo.toStdString()}, "is a FIFO (named pipe), not a regular file"},
        {{"inspect", "/dev/zero"}, "/dev/zero is a character device, not a regular file"},
    };

    for (const auto& c : cases)
    {
        auto argv = c.args;
        argv.insert (argv.begin(), klvupdtest::path());
        const auto started = std::chrono::steady_clock::now();
        // The limit ends a run that hangs; the stricter 2 seconds below check that the refusal
        // came at once.
        const auto run = klvupdtest::run (argv, errorsApart (5000));
        const auto took = std::chrono::steady_clock::now() - started;

        ASSERT_TRUE (run.inTime) << c.args.back() << ": klvupd inspect waited on it";
        EXPECT_FALSE (run.bySignal);
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_NE (run.errors.find (c.says), std::string::npos) << run.errors;
        EXPECT_LT (took, std::chrono::seconds (2));
    }
}

TEST_F (KlvupdTool, InspectNeverCrashesOnAFileThatChangesSizeWhileItIsRead)
{
    // A file of a few MiB made whole and cut short again and again, while
    // klvupd inspect reads it run after run: each run ends by itself with 0
    // (valid), 1 (invalid: read while short) or 2 (changed while read), never
    // by a signal (a mapped file that shrinks gives SIGBUS).
    testfiles::Recipe recipe;
    recipe.sections[0] = {testfiles::pattern (3 << 20, 1), 'Y'};
    recipe.sections[6] = {testfiles::pattern (1 << 20, 7), 'N'};
    const auto whole = testfiles::build (recipe);
    const auto file = write ("KLV-R4_UP.upd", whole);

    // Opened after write has put the file in place, so the thread changes the very file that the
    // tool opens by its path.
    const int fd = open (file.toRawUTF8(), O_WRONLY);
    ASSERT_GE (fd, 0);

    std::atomic<bool> stop{false};
    std::thread changer (
        [&]
        {
            // The fixed seed repeats the same pauses and lengths, but how they fall against the
            // reads still differs from run to run.
            std::mt19937 rng (11);
            while (!stop)
            {
                // pwrite with offset 0 needs no seek between rounds and makes the file whole again
                // after a cut.
                if (pwrite (fd, whole.data(), whole.size(), 0) != (ssize_t) whole.size())
                    break;
                std::this_thread::sleep_for (std::chrono::microseconds (rng() % 3000));
                // Cuts to less than half of the length, well inside the data of section 1, so a
                // read that meets the short file cannot find it valid. The next round restores it
                // without a pause.
                if (ftruncate (fd, (off_t) (rng() % (whole.size() / 2))) != 0)
                    break;
            }
        });

    // Indexed by exit code: 0 valid, 1 invalid, 2 changed while read.
    int counts[3] = {};
    int crashes = 0, other = 0;
    for (int i = 0; i < 300; ++i)
    {
        const auto run = klvupdtest::run ({klvupdtest::path(), "inspect", file.toStdString()}, errorsApart());
        // A run that had to be stopped at its time limit counts as a crash too.
        if (!run.inTime || run.bySignal)
            ++crashes;
        else if (run.exitCode >= 0 && run.exitCode <= 2)
            ++counts[run.exitCode];
        else
            ++other;
    }

    // The thread must have ended before its descriptor is closed, and it must be joined before the
    // function returns.
    stop = true;
    changer.join();
    close (fd);

    EXPECT_EQ (crashes, 0);
    EXPECT_EQ (other, 0);
    // How the runs divide depends on timing, so the counts are printed for the reader and not
    // checked.
    std::printf ("300 runs: %d valid, %d invalid, %d changed while read\n", counts[0], counts[1], counts[2]);
}

namespace
{
// Opens path for writing (a FIFO: when a reader comes) and writes bytes to it.
void writeAllTo (const juce::String& path, const std::vector<uint8_t>& bytes)
{
    const int fd = open (path.toRawUTF8(), O_WRONLY);
    if (fd < 0)
        return;
    size_t done = 0;
    while (done < bytes.size())
    {
        // A pipe may take only part of the bytes, so the loop goes on from where the last write
        // ended. An error, such as a reader that has gone, ends it quietly; the test then sees the
        // loss in the section's content.
        const auto n = ::write (fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += (size_t) n;
    }
    close (fd);
}

// What reading path as a stream gives (a /proc file tells no size).
std::vector<uint8_t> streamedBytes (const char* path)
{
    juce::MemoryBlock block;
    // The extra parentheses make this an object; without them the line would declare a function.
    juce::FileInputStream in ((juce::File (path)));
    if (in.openedOk())
        in.readIntoMemoryBlock (block);
    const auto* p = static_cast<const uint8_t*> (block.getData());
    return std::vector<uint8_t> (p, p + block.getSize());
}
} // namespace

TEST_F (KlvupdTool, BuildReadsPipesProcFilesAndDevicesToTheirEnd)
{
    // Both inputs are larger than the usual 64 KiB buffer of a Linux pipe, so the tool cannot get
    // either of them in a single read.
    const auto first = testfiles::pattern (100000, 21);
    const auto second = testfiles::pattern (200003, 22);
    const auto firstFile = write ("first.bin", first);

    // A FIFO whose writer gives its bytes and goes (and learns of a reader
    // that left early by an error, not by SIGPIPE).
    const auto previousPipeAction = signal (SIGPIPE, SIG_IGN);
    const auto fifo = path ("second.fifo");
    // Checked before the writer thread starts, since leaving the test with an unjoined std::thread
    // would end the whole process.
    ASSERT_TRUE (nonregular::makeFifo (fifo));
    std::thread writer ([&] { writeAllTo (fifo, second); });

    // Section 1 from a pipe (standard input), 2 from the FIFO, 3 from /proc,
    // 4 from /dev/null.
    const auto command = "cat '" + firstFile.toStdString() + "' | '" + klvupdtest::path() + "' build -o '" +
                         path ("out.upd").toStdString() +
                         "' --firmware-version 102 --section 1:Y:/dev/stdin" + " --section 2:Y:'" +
                         fifo.toStdString() + "' --section 3:N:/proc/version" + " --section 4:Y:/dev/null";
    // The shell sets up the pipe for standard input. A pipeline's exit status is that of its last
    // command, which is klvupd here.
    const auto run = klvupdtest::run ({"/bin/sh", "-c", command}, errorsApart (20000));
    if (!run.inTime)
    {
        // Free the writer if klvupd never opened the FIFO.
        const int fd = open (fifo.toRawUTF8(), O_RDONLY | O_NONBLOCK);
        writer.join();
        if (fd >= 0)
            close (fd);
        signal (SIGPIPE, previousPipeAction);
        FAIL() << "klvupd build did not end";
    }
    // Joined before the assertions below, as a failed ASSERT returns from the test at once.
    writer.join();
    signal (SIGPIPE, previousPipeAction);
    ASSERT_FALSE (run.bySignal);
    ASSERT_EQ (run.exitCode, 0) << run.errors;

    const auto third = streamedBytes ("/proc/version");
    // An empty text would make the comparison for section 3 pass without proving anything.
    ASSERT_GT (third.size(), 0u);

    // The sections hold exactly the inputs' bytes.
    const auto bytes = readBytes ("out.upd");
    const auto check = checkUpdateFile (bytes.data(), bytes.size());
    ASSERT_TRUE (check.valid) << check.errorText;
    const std::vector<uint8_t>* expected[] = {&first, &second, &third};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i + 1);
        const auto at = UpdateFileFormat::sectionDataOffset (check.sections, i);
        // The lengths must agree before std::equal walks through the file's bytes.
        ASSERT_EQ (check.sections[(size_t) i].dataLength, expected[i]->size());
        EXPECT_TRUE (std::equal (expected[i]->begin(), expected[i]->end(), bytes.begin() + (long) at));
    }
    // /dev/null ends at once, which gives an empty section and no error, as other sections hold
    // data. The mark asked for is kept even without data.
    EXPECT_EQ (check.sections[3].dataLength, 0u);
    EXPECT_EQ (check.sections[3].sendFlag, 1);
}

TEST_F (KlvupdTool, BuildTakesAPipeUpToTheSectionLimitAndRefusesMore)
{
    write ("out.upd", {'o', 'l', 'd'});
    const auto build = [&] (long bytes, const char* source)
    {
        // head gives the pipe an exact number of bytes, so the limit can be met or passed by a
        // single one.
        return klvupdtest::run ({"/bin/sh", "-c",
                                 "head -c " + std::to_string (bytes) + " " + source + " | '" +
                                     klvupdtest::path() + "' build -o '" + path ("out.upd").toStdString() +
                                     "' --firmware-version 102 --section 1:Y:/dev/stdin"},
                                errorsApart (30000));
    };

    auto run = build (0xFFFFFF + 1, "/dev/zero");
    ASSERT_TRUE (run.inTime);
    EXPECT_EQ (run.exitCode, 2);
    // A pipe does not tell its size, so the message can only say that more came than fits. For a
    // regular file such as big.bin the tool names the exact size instead.
    EXPECT_NE (run.errors.find ("gives more than 16777215 bytes; a section holds at most 16777215"),
               std::string::npos)
        << run.errors;
    EXPECT_EQ (readBytes ("out.upd"), (std::vector<uint8_t>{'o', 'l', 'd'}));

    // An endless device, read directly.
    run = klvupdtest::run ({klvupdtest::path(), "build", "-o", path ("out.upd").toStdString(), "--version",
                            "102", "--section", "1:Y:/dev/zero"},
                           errorsApart (30000));
    ASSERT_TRUE (run.inTime);
    EXPECT_EQ (run.exitCode, 2);
    EXPECT_NE (run.errors.find ("/dev/zero gives more than 16777215 bytes"), std::string::npos) << run.errors;
    EXPECT_EQ (readBytes ("out.upd"), (std::vector<uint8_t>{'o', 'l', 'd'}));

    // Exactly the limit is a section.
    run = build (0xFFFFFF, "/dev/urandom");
    ASSERT_TRUE (run.inTime);
    ASSERT_EQ (run.exitCode, 0) << run.errors;
    const auto bytes = readBytes ("out.upd");
    // 340 bytes are the file without any section data: 36 + 8 * 38.
    ASSERT_EQ (bytes.size(), 340u + 0xFFFFFF);
    EXPECT_TRUE (checkUpdateFile (bytes.data(), bytes.size()).valid);
}

TEST_F (KlvupdTool, BuildWritesOverNothingButARegularFile)
{
    const auto data = write ("data.bin", testfiles::pattern (10, 1)).toStdString();

    const auto fifo = path ("out.fifo");
    ASSERT_TRUE (nonregular::makeFifo (fifo));

    // kind is what lstat must still find at the path after the refusal. says names what the tool
    // sees there, which for a link is its target.
    struct Target
    {
        juce::String path;
        mode_t kind;
        const char* says;
    };
    std::vector<Target> targets = {{fifo, S_IFIFO, "exists and is a FIFO (named pipe), not a regular file"}};

    // A device node of our own, a twin of /dev/null (needs root to make),
    // and a link to it: what klvupd finds behind a path counts.
    const auto device = path ("null.dev");
    // Without the right to make device nodes this fails, and the test goes on with the FIFO alone.
    if (mknod (device.toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) == 0)
    {
        targets.push_back ({device, S_IFCHR, "exists and is a character device, not a regular file"});
        const auto link = path ("null.link");
        ASSERT_EQ (symlink (device.toRawUTF8(), link.toRawUTF8()), 0);
        targets.push_back ({link, S_IFLNK, "exists and is a character device, not a regular file"});
    }

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.path);
        const auto run = klvupdtest::run ({klvupdtest::path(), "build", "-o", target.path.toStdString(),
                                           "--firmware-version", "102", "--section", "1:Y:" + data},
                                          errorsApart (5000));
        // No one reads from the FIFO, so a tool that opened it for writing would wait until the
        // limit ended it.
        ASSERT_TRUE (run.inTime);
        EXPECT_FALSE (run.bySignal);
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_NE (run.errors.find (target.says), std::string::npos) << run.errors;
        // A finished file renamed over the target would not write into the device or FIFO, but
        // would put a regular file in its place; this catches that.
        EXPECT_TRUE (isKind (target.path, target.kind)) << "replaced";
    }

    // Nothing was left beside them either, and a regular file is still replaced.
    write ("out.upd", {'o', 'l', 'd'});
    const auto run = klvupdtest::run ({klvupdtest::path(), "build", "-o", path ("out.upd").toStdString(),
                                       "--firmware-version", "102", "--section", "1:Y:" + data},
                                      errorsApart());
    EXPECT_EQ (run.exitCode, 0) << run.errors;
    // 340 bytes of headers and checksums plus the 10 bytes of data, so the old three bytes are
    // gone.
    EXPECT_EQ (readBytes ("out.upd").size(), 350u);

    juce::StringArray names;
    // Unlike fileNames, this lists folders as well, so a leftover of either sort would show.
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());
    names.sort (false);
    // More than one target means that the device node could be made, and the link with it.
    EXPECT_EQ (names.joinIntoString (" "), targets.size() > 1 ? "data.bin null.dev null.link out.fifo out.upd"
                                                              : "data.bin out.fifo out.upd");
}
