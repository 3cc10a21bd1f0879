// klvupd flash for people: the bars a terminal shows while the update runs,
// cut to its width, and the table at the end.
#include "tools/klvupd/TerminalView.h"
#include "FlashSessionFixture.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <regex>

class TerminalViewTest : public FlashSessionFixture
{
};

namespace
{
// A terminal of the given width: the session writes to its slave side, a
// thread reads everything from the other side until the slave is closed.
struct Terminal
{
    explicit Terminal (int columns)
    {
        master = posix_openpt (O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt (master) != 0 || unlockpt (master) != 0)
            return;
        slave = open (ptsname (master), O_RDWR | O_NOCTTY);
        if (slave < 0)
            return;
        termios raw{};
        tcgetattr (slave, &raw);
        cfmakeraw (&raw); // the bytes as written: no "\r\n" for "\n"
        tcsetattr (slave, TCSANOW, &raw);
        winsize size{};
        size.ws_row = 24;
        size.ws_col = (unsigned short) columns;
        ioctl (slave, TIOCSWINSZ, &size);
        reader = std::thread (
            [this]
            {
                char buffer[4096];
                ssize_t n;
                while ((n = read (master, buffer, sizeof (buffer))) > 0)
                    shown.append (buffer, (size_t) n);
            });
    }

    // Everything the session wrote.
    std::string close()
    {
        ::close (slave);
        slave = -1;
        if (reader.joinable())
            reader.join();
        return shown;
    }

    ~Terminal()
    {
        if (slave >= 0)
            close();
        if (master >= 0)
            ::close (master);
    }

    int master = -1, slave = -1;
    std::thread reader;
    std::string shown;
};

// What each line of the terminal finally shows, drawing by drawing: the text
// after the last carriage return and line clear, without the escape
// sequences that move the cursor.
std::vector<std::string> drawnLines (const std::string& shown)
{
    const std::regex control ("\x1b\\[[0-9]*[A-Za-z]");
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = shown.find ('\n', start)) != std::string::npos; start = end + 1)
    {
        auto line = shown.substr (start, end - start);
        line = std::regex_replace (line, control, "");
        if (const auto cr = line.rfind ('\r'); cr != std::string::npos)
            line = line.substr (cr + 1);
        lines.push_back (line);
    }
    return lines;
}
} // namespace

TEST_F (TerminalViewTest, OnA40ColumnTerminalTheBarAndTheTableFitItsWidth)
{
    slowDown();
    Terminal terminal (40);
    ASSERT_GE (terminal.slave, 0);
    auto o = options();
    o.stdoutIsTerminal = true;
    o.outputDescriptor = terminal.slave;

    const auto status = FlashSession (o).run();
    const auto lines = drawnLines (terminal.close());
    ASSERT_EQ (status, 0);

    // The narrow bar: the percentage and the time left beside it, never a
    // character in the last column, where the terminal would wrap.
    const std::regex bar (R"(1 \[(#*)(-*)\] +(\d+) %  \d+:\d\d left)");
    int bars = 0;
    size_t barLength = 0;
    for (const auto& line : lines)
    {
        EXPECT_LT (line.size(), 40u) << line;
        std::smatch m;
        if (!std::regex_match (line, m, bar))
            continue;
        ++bars;
        if (barLength == 0)
            barLength = line.size();
        EXPECT_EQ (line.size(), barLength) << line;
        // The controller's own percentage, filled in as far.
        const int percent = std::stoi (m[3]);
        EXPECT_LE (percent, 100);
        EXPECT_EQ (m[1].length(), (size_t) (percent * (m[1].length() + m[2].length()) / 100)) << line;
    }
    EXPECT_GE (bars, 2);

    // Too narrow for the table's columns: one block per controller.
    const auto has = [&lines] (const std::string& s)
    { return std::find (lines.begin(), lines.end(), s) != lines.end(); };
    EXPECT_TRUE (has ("1 completed"));
    EXPECT_TRUE (has ("CONTROLLER 1"));
    EXPECT_TRUE (has ("  before      1.00"));
    EXPECT_TRUE (has ("  after       1.02"));
    EXPECT_TRUE (has ("  outcome     completed"));
}

TEST_F (TerminalViewTest, ElsewhereEachControllerGetsLinesAndARowOfTheTable)
{
    SimControl::plugController (101);
    auto o = options();
    o.all = true;

    const auto result = run (o);
    ASSERT_EQ (result.status, 0) << result.err;
    EXPECT_EQ (result.out.find ('\x1b'), std::string::npos) << result.out; // nothing drawn in place

    for (const auto& expected :
         {"Update file: version 1.02\n  1  KLV-R4  firmware 1.00\n  2  KLV-R4  firmware 1.01\n",
          "controller 1: updating from 1.00 to 1.02\n", "controller 2: updating from 1.01 to 1.02\n",
          "\nCONTROLLER  BEFORE   AFTER    TIME      OUTCOME\n"})
        EXPECT_TRUE (has (result.out, expected)) << expected << " in\n" << result.out;
    for (const auto& row : {R"(1           1\.00     1\.02     \d+\.\d s     completed)",
                            R"(2           1\.01     1\.02     \d+\.\d s     completed)"})
        EXPECT_TRUE (std::regex_search (result.out, std::regex (std::string ("\n") + row + "\n")))
            << row << " in\n"
            << result.out;
}

TEST (TerminalViewCells, VersionCellsAndCutLinesAsTheTableShowsThem)
{
    const struct
    {
        int version;
        bool exact;
        const char* shown;
    } versions[] = {
        {102, true, "1.02"}, {102, false, "1.02*"}, {-1, true, "-"}, {-1, false, "?"}, {1234, true, "12.34"}};
    for (const auto& v : versions)
        EXPECT_EQ (TerminalView::versionCell (v.version, v.exact), v.shown) << v.version << " " << v.exact;

    // Cut by the columns a terminal shows, never inside a character.
    const struct
    {
        const char* line;
        int columns;
        const char* shown;
    } cuts[] = {
        {"1 [####]  done", 6, "1 [###"},
        {"1 [####]  done", 0, "1 [####]  done"},
        {"caf\xc3\xa9 ok", 4, "caf\xc3\xa9"},
        {"short", 40, "short"},
    };
    for (const auto& c : cuts)
        EXPECT_EQ (TerminalView::cut (c.line, c.columns), c.shown) << c.line << " at " << c.columns;
}
