/*
 * Tells a script how an update goes, as one JSON object per line. event() begins an object, the
 * calling method adds its properties, and print() has line() turn it into ASCII text and writes
 * that to the out channel; sentences meant for a person go to err. Progress lines are held back
 * while a controller's figures stay the same, for which the view remembers the last ones by
 * controller index. finished() and interrupted() share the outcomes between them: an aborted
 * update is left to interrupted(), which reads the workers' results and so needs their threads to
 * have ended.
 */
#include "tools/klvupd/JsonView.h"

#include "tools/klvupd/CommandLine.h"

#include <charconv>
#include <cstdio>

namespace
{
// A JSON string of ASCII only: every other character as \u escapes (a
// surrogate pair past U+FFFF), so that the exact text reaches the script
// and nothing in it reaches a terminal that shows the stream. (JUCE's own
// writer gives \a for BEL, which JSON does not have.)
std::string jsonString (const juce::String& text)
{
    std::string out = "\"";
    for (auto t = text.getCharPointer(); !t.isEmpty();)
    {
        // Takes a whole code point and moves t on, which is why the loop has no step of its own.
        const auto c = (uint32_t) t.getAndAdvance();
        if (c == '"' || c == '\\')
            out += {'\\', (char) c};
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c >= 0x20 && c < 0x7F)
            out += (char) c;
        else if (c < 0x10000)
            out += CommandLine::format ("\\u%04x", (unsigned) c);
        else
            out += CommandLine::format ("\\u%04x\\u%04x", (unsigned) (0xD800 + ((c - 0x10000) >> 10)),
                                        (unsigned) (0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
    return out + "\"";
}
} // namespace

JsonView::JsonView (OutputChannel& o, OutputChannel& e) : out (o), err (e) {}

juce::DynamicObject::Ptr JsonView::event (const char* name, const FlashWorker* worker)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty ("event", name);
    // found() and upToDate() pass null and set the controller and path themselves, as they tell of
    // a listed controller and not of a worker.
    if (worker != nullptr)
    {
        o->setProperty ("controller", worker->setup().index);
        o->setProperty ("path", textOrNull (worker->setup().controller.path));
    }
    return o;
}

juce::var JsonView::textOrNull (const std::string& text)
{
    // An empty var is written as null, so a script can tell a missing value from a text.
    return text.empty() ? juce::var() : juce::var (CommandLine::unicode (text));
}

std::string JsonView::errorLine (const std::string& reason, int exitStatus)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty ("event", "error");
    o->setProperty ("reason", CommandLine::unicode (reason));
    o->setProperty ("exitStatus", exitStatus);
    // Returned with its newline and not written, so the caller decides where it goes.
    return line (o) + "\n";
}

std::string JsonView::line (const juce::DynamicObject::Ptr& o)
{
    std::string text = "{";
    for (const auto& p : o->getProperties())
    {
        // Before the first property text holds only "{", so its size is 1 and no comma is put in.
        text += (text.size() > 1 ? ", " : "") + jsonString (p.name.toString()) + ": ";
        // Only strings directly in the object come through jsonString(); one inside an array or a
        // nested object would go to JUCE's writer below. The events here therefore keep to flat
        // properties.
        if (p.value.isString())
        {
            text += jsonString (p.value.toString());
        }
        else if (p.value.isDouble())
        {
            // The shortest text that reads back as the same double.
            char number[32];
            // to_chars writes no terminating zero, hence the append up to end. The longest
            // shortest form of a double has 24 characters, so 32 are enough.
            const auto end = std::to_chars (number, number + sizeof (number), (double) p.value).ptr;
            text.append (number, end);
        }
        else
        {
            text += juce::JSON::toString (p.value, true).toStdString();
        }
    }
    return text + "}";
}

void JsonView::print (const juce::DynamicObject::Ptr& o, int key)
{
    // The object and its newline go in a single write under one key, so what a later write
    // replaces is a whole line.
    out.write (line (o) + "\n", key);
}

void JsonView::found (const std::vector<BridgeLibrary::Controller>& controllers, int fileVersion)
{
    int index = 0;
    for (const auto& c : controllers)
    {
        auto o = event ("found", nullptr);
        // Counts from 1 in the order of the list, as Setup::index does, so that later events can
        // be matched to this one.
        o->setProperty ("controller", ++index);
        o->setProperty ("version", c.version);
        o->setProperty ("versionExact", c.versionExact);
        o->setProperty ("fileVersion", fileVersion);
        o->setProperty ("path", textOrNull (c.path));
        print (o);
    }
}

void JsonView::upToDate (int index, const BridgeLibrary::Controller& c, int fileVersion)
{
    // Whatever is not the same is called newer, so the caller must pass only controllers that are
    // not older than the file. With file version 102, a controller at 102 gives "same" and
    // --allow-reinstall, one at 103 "newer" and --allow-older.
    const bool same = c.version == fileVersion;
    auto o = event ("upToDate", nullptr);
    o->setProperty ("controller", index);
    o->setProperty ("path", textOrNull (c.path));
    o->setProperty ("version", c.version);
    o->setProperty ("fileVersion", fileVersion);
    o->setProperty ("reason", same ? "same" : "newer");
    o->setProperty ("allowWith", same ? "--allow-reinstall" : "--allow-older");
    print (o);
    err.write (CommandLine::forStderr (CommandLine::format (
        "klvupd flash: controller %d is already up to date (firmware %s, file %s); "
        "give %s to write it anyway.\n",
        index, VersionText::of (c.version).c_str(), VersionText::of (fileVersion).c_str(),
        same ? "--allow-reinstall" : "--allow-older")));
}

void JsonView::confirmStop (const Workers& workers, int seconds)
{
    const auto which = writingNow (workers);
    // writingNow() gives "1" for one controller and "1 and 3" for two, so a space in it means the
    // plural.
    const bool several = which.find (' ') != std::string::npos;
    err.write (CommandLine::forStderr (
        CommandLine::format ("klvupd flash: stopping now would leave controller%s %s mid-update, with "
                             "incomplete firmware that needs this update again. Press Ctrl-C (SIGINT) "
                             "again within %d seconds to stop anyway; otherwise the update goes on.\n",
                             several ? "s" : "", which.c_str(), seconds)));
}

void JsonView::started (const FlashWorker& w)
{
    auto o = event ("started", &w);
    o->setProperty ("version", w.setup().controller.version);
    o->setProperty ("fileVersion", w.setup().updateFile.check.version);
    o->setProperty ("totalBytes", (juce::int64) w.totalBytes());
    print (o);
}

void JsonView::progress (const Workers& workers)
{
    for (const auto& w : workers)
    {
        const auto& p = w->progress();
        const int index = w->setup().index;
        // Loaded once each, so that the values compared, remembered and printed agree while the
        // worker's thread goes on changing them.
        const auto bytes = p.bytesSent.load();
        const int percent = p.percent.load();
        // Both figures are compared, since the controller's percentage may move while no new bytes
        // were sent, and the other way round. Nothing is told before UpdateStart has gone out or
        // during the restart.
        if (!p.started || w->isRestarting() || (lastBytes[index] == bytes && lastPercent[index] == percent))
            continue;
        lastBytes[index] = bytes;
        lastPercent[index] = percent;

        const double seconds = w->secondsSoFar();
        // The average since the start, not the speed of the moment. With 200000 of 500000 bytes
        // sent after 10 s it is 20000 bytes a second, and the 300000 left give a secondsLeft of
        // 15. While the rate is 0 there is nothing to divide by, and secondsLeft is null.
        const double rate = seconds > 0.0 ? (double) bytes / seconds : 0.0;
        auto o = event ("progress", w.get());
        o->setProperty ("percent", percent);
        o->setProperty ("bytes", (juce::int64) bytes);
        o->setProperty ("totalBytes", (juce::int64) w->totalBytes());
        o->setProperty ("bytesPerSecond", juce::roundToInt (rate));
        o->setProperty ("secondsLeft",
                        rate > 0.0 ? juce::var (juce::roundToInt ((double) (w->totalBytes() - bytes) / rate))
                                   : juce::var());
        print (o, index); // the latest replaces one the reader has not taken yet
    }
}

void JsonView::finished (const FlashWorker& w)
{
    const auto& r = w.result();
    if (r.outcome == TransferOutcome::aborted)
        return; // told by interrupted()

    const bool completed = r.outcome == TransferOutcome::success;
    // The outcome's own word is the event's name, so a change in outcomeName() changes what
    // scripts have to look for.
    auto o = event (outcomeName (r.outcome), &w);
    o->setProperty ("reason", completed ? juce::var() : textOrNull (r.reason));
    o->setProperty ("versionBefore", w.setup().controller.version);
    o->setProperty ("versionBeforeExact", w.setup().controller.versionExact);
    // null: not read again (a failed update), or the bridge cannot tell.
    const bool after = completed && r.versionAfter >= 0;
    o->setProperty ("versionAfter", after ? juce::var (r.versionAfter) : juce::var());
    // versionAfterExact starts out as true, so it is made null along with the version; otherwise
    // it would vouch for a version that was not read.
    o->setProperty ("versionAfterExact", after ? juce::var (r.versionAfterExact) : juce::var());
    o->setProperty ("note", textOrNull (r.note));
    o->setProperty ("advice", textOrNull (r.advice));
    o->setProperty ("reports", w.progress().reportsDelivered.load());
    o->setProperty ("bytes", (juce::int64) w.progress().bytesSent.load());
    // Rounded to milliseconds: 12.34567 s becomes 12346 and then 12.346, which line() writes with
    // just those digits.
    o->setProperty ("seconds", juce::roundToInt (r.seconds * 1000.0) / 1000.0);
    print (o);
}

void JsonView::interrupted (const Workers& workers)
{
    for (const auto& w : workers)
    {
        if (w->result().outcome != TransferOutcome::aborted)
            continue;
        auto o = event (outcomeName (TransferOutcome::aborted), w.get());
        // Taken from started and not from isWriting(), which is false again once the transfer has
        // returned. A worker stopped before UpdateStart gives false here and gets no advice to
        // unplug.
        o->setProperty ("midUpdate", w->progress().started.load());
        o->setProperty ("reports", w->progress().reportsDelivered.load());
        // position() reads lastReport, a plain string that the worker's thread writes, so this too
        // relies on the thread having ended.
        o->setProperty ("position", juce::String (w->progress().position()));
        print (o);

        // For the person watching the script: what to do now.
        if (w->progress().started)
            err.write (CommandLine::forStderr (CommandLine::format (
                "klvupd flash: controller %d was left mid-update (%s): unplug it, plug it in again and "
                "run the update again.\n",
                w->setup().index, w->progress().position().c_str())));
    }
}
