// klvupd flash --json: the event stream a script reads on standard output,
// one JSON object per line, as docs/klvupd-json.md gives it.
#include "tools/klvupd/JsonView.h"
#include "FlashSessionFixture.h"

#include <map>
#include <set>

// Runs flash sessions with the json option on and reads their standard output back as a stream of
// events, checking names, order, fields and values, while advice for a person is looked for on
// standard error. events() parses the stream, and names() and fields() reduce it to what the
// update test compares. The two JsonViewLines tests need no session: they call JsonView directly
// to check how one line is written.
class JsonViewTest : public FlashSessionFixture
{
};

namespace
{
struct Event
{
    std::string name;
    juce::var value;
};

// Every line of out as JSON; a line that is not an object fails the test.
std::vector<Event> events (const std::string& out)
{
    std::vector<Event> parsed;
    for (const auto& line : juce::StringArray::fromLines (juce::String::fromUTF8 (out.c_str())))
    {
        // Splitting at newlines can leave an empty piece after the last one, which is not an
        // event.
        if (line.isEmpty())
            continue;
        const auto value = juce::JSON::parse (line);
        EXPECT_TRUE (value.isObject()) << line;
        // A line that is not an object has already failed the test above; it is left out here so
        // that callers can read fields from whatever the vector holds.
        if (value.isObject())
            parsed.push_back ({value["event"].toString().toStdString(), value});
    }
    return parsed;
}

// The event names in stream order, with neighbours of the same name folded into one: found, found,
// started, started gives found, started. A name that comes back after another one is listed again.
std::vector<std::string> names (const std::vector<Event>& stream)
{
    std::vector<std::string> n;
    for (const auto& e : stream)
        if (n.empty() || n.back() != e.name)
            n.push_back (e.name);
    return n;
}

// A set, so the order of the fields within an event does not matter. The event must be an object,
// or getDynamicObject() gives null; events() keeps only objects.
std::set<std::string> fields (const juce::var& event)
{
    std::set<std::string> f;
    for (const auto& p : event.getDynamicObject()->getProperties())
        f.insert (p.name.toString().toStdString());
    return f;
}
} // namespace

TEST_F (JsonViewTest, AnUpdateIsFoundStartedProgressAndCompletedEvents)
{
    // Long enough for the progress of each to be told.
    SimControl::plugController (100);
    SimControl::setDelayMs (2);
    writeLargeUpdateFile (12000);
    auto o = options();
    o.json = true;
    o.all = true;

    const auto result = run (o);
    ASSERT_EQ (result.status, 0) << result.out << result.err;
    EXPECT_EQ (result.err, ""); // nothing went wrong, so nothing for the person watching
    const auto stream = events (result.out);
    ASSERT_FALSE (stream.empty());

    // Both controllers found, both started, their progress, both completed.
    const std::vector<std::string> order = {"found", "started", "progress", "completed"};
    EXPECT_EQ (names (stream).front(), "found");
    EXPECT_EQ (names (stream).back(), "completed");
    std::map<std::string, std::set<std::string>> fieldsOf;
    // Kept per controller, since the progress of two controllers may alternate in the stream. A
    // controller's first lookup gives 0, so its first progress event passes with any count from 0
    // up.
    std::map<int, juce::int64> lastBytes;
    std::map<std::string, int> count;
    for (const auto& e : stream)
    {
        SCOPED_TRACE (juce::JSON::toString (e.value, true));
        EXPECT_NE (std::find (order.begin(), order.end(), e.name), order.end());
        ++count[e.name];
        // Every event of a name has the same fields.
        const auto f = fields (e.value);
        // emplace stores the fields of the first event of a name and leaves them alone afterwards,
        // returning the stored entry; later events of that name are thus compared with the first.
        EXPECT_TRUE (fieldsOf.emplace (e.name, f).first->second == f);

        const int controller = e.value["controller"];
        if (e.name == "progress")
        {
            // The controller's own percentage; the bytes sent only grow.
            const int percent = e.value["percent"];
            EXPECT_TRUE (percent >= 0 && percent <= 100) << percent;
            const auto bytes = (juce::int64) e.value["bytes"];
            EXPECT_GE (bytes, lastBytes[controller]);
            EXPECT_LE (bytes, (juce::int64) e.value["totalBytes"]);
            lastBytes[controller] = bytes;
        }
        if (e.name == "started")
        {
            // Versions are whole numbers of hundredths: 100 is 1.00 and 102 is 1.02.
            EXPECT_EQ ((int) e.value["version"], 100);
            EXPECT_EQ ((int) e.value["fileVersion"], 102);
            EXPECT_EQ ((juce::int64) e.value["totalBytes"], 12000);
        }
        if (e.name == "completed")
        {
            // A parsed null is a void var, and so is a field that is absent, so this accepts
            // either.
            EXPECT_TRUE (e.value["reason"].isVoid());
            EXPECT_EQ ((int) e.value["versionBefore"], 100);
            EXPECT_EQ ((int) e.value["versionAfter"], 102);
            EXPECT_EQ ((juce::int64) e.value["bytes"], 12000);
        }
    }
    EXPECT_EQ (count["found"], 2);
    EXPECT_EQ (count["started"], 2);
    EXPECT_EQ (count["completed"], 2);
    // How many progress events come depends on timing, so only a lower bound for both controllers
    // together is checked.
    EXPECT_GE (count["progress"], 2);
}

TEST_F (JsonViewTest, AStopIsAnInterruptedEventAndWhatToDoOnStandardError)
{
    slowDown();
    auto o = options();
    o.json = true;

    // The empty text means that nothing is awaited after SIGTERM. It goes out once 20 reports have
    // reached the controller, so the update has begun and the last event can tell of a position.
    const auto result = run (o, [] (int, int errFd) { sendWhileWriting ({{SIGTERM, ""}}, errFd); });
    EXPECT_EQ (result.status, 143);
    const auto stream = events (result.out);
    ASSERT_FALSE (stream.empty());
    const auto& last = stream.back();
    EXPECT_EQ (last.name, "interrupted");
    EXPECT_EQ ((int) last.value["controller"], 1);
    EXPECT_TRUE ((bool) last.value["midUpdate"]);
    EXPECT_GT ((int) last.value["reports"], 0);
    EXPECT_TRUE (last.value["position"].toString().startsWith ("last sent: report "));
    EXPECT_TRUE (has (result.err, "klvupd flash: controller 1 was left mid-update (last sent: report "));
    EXPECT_TRUE (has (result.err, "unplug it, plug it in again and run the update again.\n"));
    for (const auto& e : stream)
        EXPECT_NE (e.name, "completed");
}

TEST_F (JsonViewTest, AnEndBeforeAnyTransferIsOneErrorEventWithTheExitStatus)
{
    const struct
    {
        const char* name;
        std::function<void()> setUp;
        int device;
        int status;
        const char* reason;
    } cases[] = {
        {"no controller", [] { SimControl::unplug (SimControl::attachedDevices().at (0)); }, 0, 3,
         "Your KLV-R4 is not connected. Plug it in, or give --wait SECONDS."},
        {"a device that is not there", [] {}, 2, 2, "there is no controller 2; 1 found"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SimControl::reset();
        c.setUp();
        auto o = options();
        o.json = true;
        o.device = c.device;

        const auto result = run (o);
        EXPECT_EQ (result.status, c.status);
        const auto stream = events (result.out);
        ASSERT_FALSE (stream.empty()) << result.err;
        // The error has to be the last event; others, such as a found controller, may come before
        // it.
        const auto& error = stream.back();
        EXPECT_EQ (error.name, "error");
        EXPECT_EQ (error.value["reason"].toString(), c.reason);
        EXPECT_EQ ((int) error.value["exitStatus"], c.status);
        EXPECT_EQ (SimControl::outputReportCount(), 0);
    }
}

// A text becomes one line whatever it holds: the exact text for the script,
// and only printable ASCII for a terminal that shows the stream.
TEST (JsonViewLines, LinesCarryTheExactTextInPrintableAscii)
{
    const std::string reason = "cannot open /dev/hid\xc3\xa9\x1b[2J\nthere";
    const auto line = JsonView::errorLine (reason, 2);

    ASSERT_FALSE (line.empty());
    // find gives the first newline, so this holds only if the line ends with one and has no other.
    EXPECT_EQ (line.find ('\n'), line.size() - 1);
    // Where char is signed, a raw byte of the é is negative and fails the lower bound; where it is
    // unsigned, it fails the upper one.
    for (const char ch : line.substr (0, line.size() - 1))
        EXPECT_TRUE (ch >= 0x20 && ch < 0x7F) << line;
    EXPECT_NE (line.find ("hid\\u00e9\\u001b[2J\\nthere"), std::string::npos) << line;

    // Escaping must lose nothing: parsing the line gives back the same text, with its escape
    // character and newline.
    const auto value = juce::JSON::parse (juce::String (line));
    ASSERT_TRUE (value.isObject()) << line;
    EXPECT_EQ (value["event"].toString(), "error");
    EXPECT_EQ (value["reason"].toString(), juce::String::fromUTF8 (reason.c_str()));
    EXPECT_EQ ((int) value["exitStatus"], 2);
}

TEST (JsonViewLines, NumbersAreAsShortAsTheyCanBeWritten)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty ("seconds", 0.009);
    o->setProperty ("controller", 3);
    o->setProperty ("path", juce::var());
    // 0.009 has no exact binary form, so writing it with too many digits would show here. Fields
    // keep the order in which they were set, and a void var is written as null.
    EXPECT_EQ (JsonView::line (o), "{\"seconds\": 0.009, \"controller\": 3, \"path\": null}");
}

TEST_F (JsonViewTest, AControllerLeftAloneIsAnUpToDateEventWithTheOptionThatWouldWriteIt)
{
    // The reason describes the controller, not the file: against file version 099 a controller at
    // 100 is "newer".
    const struct
    {
        const char* fileVersion;
        const char* reason;
        const char* allowWith;
    } cases[] = {{"100", "same", "--allow-reinstall"}, {"099", "newer", "--allow-older"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileVersion);
        SimControl::reset();
        auto recipe = testfiles::referenceSpec();
        recipe.version = c.fileVersion;
        writeUpdateFile (recipe);
        auto o = options();
        o.json = true;

        const auto result = run (o);
        EXPECT_EQ (result.status, 0);
        const auto stream = events (result.out);
        // Exactly two events, so there is no started or completed; the assertion also guards the
        // indexing below.
        ASSERT_EQ (stream.size(), 2u) << result.out;
        EXPECT_EQ (stream[0].name, "found");
        EXPECT_EQ (stream[1].name, "upToDate");
        EXPECT_EQ ((int) stream[1].value["version"], 100);
        EXPECT_EQ (stream[1].value["reason"].toString(), c.reason);
        EXPECT_EQ (stream[1].value["allowWith"].toString(), c.allowWith);
        EXPECT_TRUE (has (result.err, std::string ("give ") + c.allowWith + " to write it anyway.\n"))
            << result.err;
        EXPECT_EQ (SimControl::outputReportCount(), 0);
    }
}
