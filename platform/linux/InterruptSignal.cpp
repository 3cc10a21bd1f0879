#include "platform/InterruptSignal.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform
{
namespace
{
    // The handler only writes a byte: the message loop, which polls the
    // other end, does the rest.
    int wakeFds[2] = {-1, -1};

    void onSigint (int)
    {
        const int saved = errno;
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (wakeFds[1], &byte, 1);
        errno = saved;
    }
} // namespace

InterruptSignal::InterruptSignal (std::function<void()> onInterrupt)
{
    if (::pipe2 (wakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // JUCE's handling stays

    juce::LinuxEventLoop::registerFdCallback (wakeFds[0],
                                              [onInterrupt] (int fd)
                                              {
                                                  char bytes[16];
                                                  while (::read (fd, bytes, sizeof (bytes)) > 0)
                                                  {
                                                  }
                                                  onInterrupt();
                                              });

    struct sigaction action = {};
    action.sa_handler = onSigint;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction (SIGINT, &action, nullptr);
}

InterruptSignal::~InterruptSignal()
{
    if (wakeFds[0] < 0)
        return;

    // Back to the default: a Ctrl+C while the program shuts down ends it.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset (&action.sa_mask);
    ::sigaction (SIGINT, &action, nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (wakeFds[0]);
    ::close (wakeFds[0]);
    ::close (wakeFds[1]);
    wakeFds[0] = wakeFds[1] = -1;
}
} // namespace platform
