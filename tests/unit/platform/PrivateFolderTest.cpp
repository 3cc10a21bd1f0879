// The folder that holds the single-instance lock and socket on Linux.
#if !defined(_WIN32)

# include "platform/linux/PrivateFolder.h"

# include <gtest/gtest.h>

# include <fcntl.h>
# include <sys/stat.h>
# include <unistd.h>

# include <functional>

namespace
{
using platform::PrivateFolder;

// Giving a folder to this uid with chown needs root, so the cases that use it are skipped for any
// other user.
constexpr uid_t otherUser = 65534;

struct PrivateFolderTest : ::testing::Test
{
    juce::File base;
    juce::String name = "KLVFolderTest" + juce::String (getpid());

    void SetUp() override
    {
        // mkdtemp writes the final name over the X's in place, so the pattern has to be a writable
        // array and base can only be built from it after the call.
        char pattern[] = "/tmp/klv-folder-XXXXXX";
        ASSERT_NE (mkdtemp (pattern), nullptr);
        base = juce::File (pattern);
    }

    void TearDown() override { base.deleteRecursively(); }

    // The path that find() must choose when it passes over the runtime folder: a name of
    // KLVFolderTest42 and uid 1000 give KLVFolderTest42-1000 inside base.
    juce::String fallback() const
    {
        return base.getFullPathName() + "/" + name + "-" + juce::String ((int) getuid());
    }

    juce::String makeFolder (const juce::String& leaf, mode_t mode) const
    {
        const auto path = base.getChildFile (leaf).getFullPathName();
        // mkdir filters its mode through the umask, so the exact bits are set by chmod afterwards;
        // under umask 022 a plain mkdir with 0777 would give 0755. The leaf must not exist yet, or
        // mkdir fails.
        EXPECT_EQ (mkdir (path.toRawUTF8(), 0700), 0);
        EXPECT_EQ (chmod (path.toRawUTF8(), mode), 0);
        return path;
    }

    // The target would pass as a private folder by itself, so the link is the only thing that can
    // be wrong with the returned path.
    juce::String makeLinkToPrivateFolder() const
    {
        const auto target = makeFolder ("target", 0700);
        const auto link = base.getChildFile ("link").getFullPathName();
        EXPECT_EQ (symlink (target.toRawUTF8(), link.toRawUTF8()), 0);
        return link;
    }

    juce::String makeFile() const
    {
        const auto file = base.getChildFile ("file");
        file.replaceWithText ("x");
        // With no access for group or others, the file differs from an acceptable entry in its
        // type, not in who can reach it.
        chmod (file.getFullPathName().toRawUTF8(), 0600);
        return file.getFullPathName();
    }

    juce::String makeOtherUsersFolder() const
    {
        const auto path = makeFolder ("theirs", 0700);
        EXPECT_EQ (chown (path.toRawUTF8(), otherUser, otherUser), 0);
        return path;
    }

    // Passes base as the place for the fallback, so whatever find() creates is removed by
    // TearDown.
    PrivateFolder find (const juce::String& runtime) const
    {
        return PrivateFolder::find (runtime.toRawUTF8(), base.getFullPathName(), name);
    }
};

TEST_F (PrivateFolderTest, APrivateRuntimeFolderIsUsedAsItIs)
{
    const auto runtime = makeFolder ("runtime", 0700);
    const auto folder = find (runtime);
    ASSERT_TRUE (folder.isValid());
    EXPECT_EQ (folder.getPath(), runtime);
    // The fallback must be made only when it is needed, so a good runtime folder leaves no second
    // one behind.
    EXPECT_FALSE (juce::File (fallback()).exists());
}

// Any runtime folder that is not plainly this user's own private folder is
// passed over for the fallback, which is made private.
TEST_F (PrivateFolderTest, AnyOtherRuntimeFolderGivesWayToAPrivateFallback)
{
    const bool root = getuid() == 0;
    // The makers run inside the loop, after the root check, so chown is tried only where it can
    // succeed. All cases share one base, so each maker needs a leaf name that no other case has
    // used.
    const struct
    {
        const char* what;
        std::function<juce::String (PrivateFolderTest&)> make;
        bool needsRoot;
    } cases[] = {
        {"unset", [] (PrivateFolderTest&) { return juce::String(); }, false},
        {"relative", [] (PrivateFolderTest&) { return juce::String ("runtime"); }, false},
        {"absent", [] (PrivateFolderTest& t) { return t.base.getChildFile ("none").getFullPathName(); },
         false},
        {"open to the group", [] (PrivateFolderTest& t) { return t.makeFolder ("group", 0750); }, false},
        {"open to all", [] (PrivateFolderTest& t) { return t.makeFolder ("all", 0777); }, false},
        {"a link to a private folder", [] (PrivateFolderTest& t) { return t.makeLinkToPrivateFolder(); },
         false},
        {"a file", [] (PrivateFolderTest& t) { return t.makeFile(); }, false},
        {"another user's", [] (PrivateFolderTest& t) { return t.makeOtherUsersFolder(); }, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.needsRoot && !root)
            continue;

        // Removes the fallback of the case before, so each case has to create it anew. In the
        // first round there is nothing to remove and the failure is ignored.
        rmdir (fallback().toRawUTF8());
        const auto folder = find (c.make (*this));
        ASSERT_TRUE (folder.isValid());
        EXPECT_EQ (folder.getPath(), fallback());

        struct stat st
        {
        };
        // lstat does not follow links, so a link to a folder would fail the S_ISDIR check below.
        ASSERT_EQ (lstat (fallback().toRawUTF8(), &st), 0);
        EXPECT_TRUE (S_ISDIR (st.st_mode));
        EXPECT_EQ (st.st_mode & 0777, 0700u);
        EXPECT_EQ (st.st_uid, getuid());
    }
}

// A fallback someone else prepared is never used, and never repaired.
TEST_F (PrivateFolderTest, AFallbackThatIsNotPrivateIsRefused)
{
    const bool root = getuid() == 0;
    // Each prepare step puts something unsuitable at the fallback path before find() runs.
    const struct
    {
        const char* what;
        std::function<void (PrivateFolderTest&)> prepare;
        bool needsRoot;
    } cases[] = {
        {"open to all",
         [] (PrivateFolderTest& t)
         {
             mkdir (t.fallback().toRawUTF8(), 0700);
             chmod (t.fallback().toRawUTF8(), 0777);
         },
         false},
        {"a link to a private folder",
         [] (PrivateFolderTest& t)
         {
             const auto target = t.makeFolder ("target", 0700);
             symlink (target.toRawUTF8(), t.fallback().toRawUTF8());
         },
         false},
        {"a file", [] (PrivateFolderTest& t) { juce::File (t.fallback()).replaceWithText ("x"); }, false},
        {"made by another user",
         [] (PrivateFolderTest& t)
         {
             mkdir (t.fallback().toRawUTF8(), 0700);
             chown (t.fallback().toRawUTF8(), otherUser, otherUser);
         },
         true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.needsRoot && !root)
            continue;

        // The whole base is rebuilt because a case may leave a file, a link or a link's target
        // behind, which rmdir on the fallback would not clear.
        base.deleteRecursively();
        base.createDirectory();
        c.prepare (*this);

        struct stat before
        {
        };
        // Also proves that the preparation worked, since the prepare steps do not check their own
        // calls.
        ASSERT_EQ (lstat (fallback().toRawUTF8(), &before), 0);

        // No runtime folder is given, so the prepared fallback is the only candidate.
        const auto folder = find ({});
        EXPECT_FALSE (folder.isValid());
        // A refused folder still reports its path, so callers have to ask isValid() and cannot
        // judge by getPath().
        EXPECT_EQ (folder.getPath(), fallback());

        struct stat after
        {
        };
        ASSERT_EQ (lstat (fallback().toRawUTF8(), &after), 0);
        // st_mode holds the file type as well as the permissions, so this catches a file or link
        // replaced by a folder as well as a changed mode.
        EXPECT_EQ (after.st_mode, before.st_mode);
        EXPECT_EQ (after.st_uid, before.st_uid);
    }
}

TEST_F (PrivateFolderTest, EntriesAreReachedThroughTheCheckedFolder)
{
    const auto runtime = makeFolder ("runtime", 0700);
    const auto folder = find (runtime);
    ASSERT_TRUE (folder.isValid());

    // Renamed after the check: the entry path still leads into the folder
    // that was checked, not to whatever now has its name.
    const auto moved = base.getChildFile ("moved").getFullPathName();
    ASSERT_EQ (rename (runtime.toRawUTF8(), moved.toRawUTF8()), 0);
    // A second private folder takes the old name. An entry path resolved by name would open here
    // without an error, and only the last two checks would tell the difference.
    makeFolder ("runtime", 0700);

    const int fd = open (folder.entryPath ("entry").toRawUTF8(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE (fd, 0);
    close (fd);
    EXPECT_TRUE (juce::File (moved).getChildFile ("entry").existsAsFile());
    EXPECT_FALSE (juce::File (runtime).getChildFile ("entry").exists());
}
} // namespace

#endif
