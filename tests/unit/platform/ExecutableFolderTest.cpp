// The executable's folder comes from the running executable itself, not from
// argv[0] and not from the working directory.

#include "platform/ExecutableFolder.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
# include <fcntl.h>
# include <spawn.h>
# include <sys/wait.h>
# include <unistd.h>

# include <cstdlib>

extern char** environ;

namespace
{
constexpr const char* answerVariable = "KLV_TEST_EXECUTABLE_FOLDER_ANSWER";

juce::String ownName()
{
    char path[4096] = {};
    const auto n = readlink ("/proc/self/exe", path, sizeof (path) - 1);
    return n > 0 ? juce::File (juce::String::fromUTF8 (path, (int) n)).getFileName() : juce::String();
}
} // namespace

TEST (ExecutableFolder, IsTheFolderThatHoldsThisProgram)
{
    const auto folder = platform::executableFolder();
    ASSERT_TRUE (folder.isDirectory()) << folder.getFullPathName();
    EXPECT_TRUE (juce::File::isAbsolutePath (folder.getFullPathName()));
    EXPECT_TRUE (folder.getChildFile (ownName()).existsAsFile());

    // Moving elsewhere changes nothing.
    const auto before = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (juce::File ("/").setAsCurrentWorkingDirectory());
    EXPECT_EQ (platform::executableFolder(), folder);
    before.setAsCurrentWorkingDirectory();
}

// The child's half of the next test: when asked, writes its answer down.
TEST (ExecutableFolder, ChildWritesItsAnswer)
{
    const char* answerFile = std::getenv (answerVariable);
    if (answerFile == nullptr)
        GTEST_SKIP() << "runs only as the child of StartedByNameThroughPathFromAnotherFolder";

    ASSERT_TRUE (juce::File (answerFile).replaceWithText (platform::executableFolder().getFullPathName()));
}

TEST (ExecutableFolder, StartedByNameThroughPathFromAnotherFolder)
{
    // As a shell starts a program found on PATH: argv[0] is the bare name,
    // and the working directory is another folder (one that even holds a
    // file of that name). JUCE's own answer there is that other folder.
    const auto folder = platform::executableFolder();
    const auto name = ownName();
    ASSERT_TRUE (name.isNotEmpty());

    juce::TemporaryFile elsewhere;
    const auto other = elsewhere.getFile();
    ASSERT_TRUE (other.createDirectory());
    ASSERT_TRUE (other.getChildFile (name).replaceWithText ("not the program"));
    const auto answer = other.getChildFile ("answer.txt");

    const auto variable = juce::String (answerVariable) + "=" + answer.getFullPathName();
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        if (juce::String (*e).startsWith ("PATH=") == false)
            environment.emplace_back (*e);
    environment.push_back (("PATH=" + folder.getFullPathName()).toStdString());
    environment.push_back (variable.toStdString());

    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    std::string argv0 = name.toStdString(), filter = "--gtest_filter=ExecutableFolder.ChildWritesItsAnswer";
    char* argv[] = {argv0.data(), filter.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addchdir_np (&actions, other.getFullPathName().toRawUTF8());
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);

    pid_t pid = -1;
    const auto program = folder.getChildFile (name).getFullPathName().toStdString();
    ASSERT_EQ (posix_spawn (&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy (&actions);

    int status = 0;
    ASSERT_EQ (waitpid (pid, &status, 0), pid);
    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);

    EXPECT_EQ (answer.loadFileAsString(), folder.getFullPathName());
    other.deleteRecursively();
}
#endif
