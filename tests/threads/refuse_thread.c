/* libklvrefusethread.so, preloaded into a program under test: the system
   refuses it a thread, as a task limit (ulimit -u) or an address space too
   small for another stack does: pthread_create fails with EAGAIN.

     KLV_REFUSE_THREAD=N    the program's N-th thread (from 1) is refused;
                            N+ refuses it and every later one
     KLV_THREAD_LOG=FILE    one line per thread the program asks for: its
                            number, "started" or "refused", and the functions
                            that asked for it, innermost first: the name
                            where the file exports it, else FILE+0xOFFSET
                            (for addr2line), else "?"

   Only the process the shim was first loaded into counts: the programs that
   it starts (JUCE asks gsettings for the desktop's scale) inherit the shim
   with the environment, and their threads are theirs. The emulated HID bus
   (libklvhidemu) stands in for the kernel: its threads are not the program's
   either. Neither kind is counted or refused. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <execinfo.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int (*CreateThread) (pthread_t*, const pthread_attr_t*, void* (*) (void*), void*);

enum
{
    maxFrames = 16
};

static pthread_mutex_t countLock = PTHREAD_MUTEX_INITIALIZER;
static int threadsAsked;
static int ownProcess;

/* Before main, while the process has one thread: the first process to load
   the shim names itself in the environment that its children inherit. */
__attribute__ ((constructor)) static void claimProcess (void)
{
    const char* owner = getenv ("KLV_REFUSE_THREAD_OWNER");
    char pid[32];
    snprintf (pid, sizeof (pid), "%d", (int) getpid());
    if (owner == NULL)
        setenv ("KLV_REFUSE_THREAD_OWNER", pid, 1);
    ownProcess = owner == NULL || strcmp (owner, pid) == 0;
}

static int fromEmulator (void* const* frames, int count)
{
    for (int i = 0; i < count; ++i)
    {
        Dl_info info;
        if (dladdr (frames[i], &info) != 0 && info.dli_fname != NULL && strstr (info.dli_fname, "klvhidemu"))
            return 1;
    }
    return 0;
}

static int refused (int number)
{
    const char* setting = getenv ("KLV_REFUSE_THREAD");
    if (setting == NULL || *setting == 0)
        return 0;
    char* end = NULL;
    const long first = strtol (setting, &end, 10);
    return first > 0 && (number == first || (*end == '+' && number > first));
}

static void logThread (int number, int refusedIt, void* const* frames, int count)
{
    const char* path = getenv ("KLV_THREAD_LOG");
    if (path == NULL || *path == 0)
        return;
    FILE* log = fopen (path, "a");
    if (log == NULL)
        return;
    fprintf (log, "%d %s", number, refusedIt ? "refused" : "started");
    /* Frame 0 is this function's caller, pthread_create here. */
    for (int i = 1; i < count; ++i)
    {
        Dl_info info;
        if (dladdr (frames[i], &info) == 0 || info.dli_fname == NULL)
            fputs (" ?", log);
        else if (info.dli_sname != NULL)
            fprintf (log, " %s", info.dli_sname);
        else
            /* A program that exports nothing but what its libraries need
               (klvupd): the place in its file, named by its symbol table.
               One byte back from the return address: inside the call. */
            fprintf (log, " %s+0x%lx", info.dli_fname,
                     (unsigned long) ((const char*) frames[i] - 1 - (const char*) info.dli_fbase));
    }
    fputc ('\n', log);
    fclose (log);
}

int pthread_create (pthread_t* thread, const pthread_attr_t* attributes, void* (*run) (void*), void* argument)
{
    static CreateThread create = NULL;
    if (create == NULL)
        create = (CreateThread) dlsym (RTLD_NEXT, "pthread_create");

    void* frames[maxFrames];
    const int count = ownProcess ? backtrace (frames, maxFrames) : 0;
    if (!ownProcess || fromEmulator (frames, count))
        return create (thread, attributes, run, argument);

    pthread_mutex_lock (&countLock);
    const int number = ++threadsAsked;
    const int refuseIt = refused (number);
    logThread (number, refuseIt, frames, count);
    pthread_mutex_unlock (&countLock);

    return refuseIt ? EAGAIN : create (thread, attributes, run, argument);
}
