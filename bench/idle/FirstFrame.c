/* Starts a program and prints, in milliseconds, the time from the start to
 * the first drawing into its top-level window: the first damage (X DAMAGE
 * extension) to a window made at the root whose _NET_WM_PID is the
 * program's, so not the window manager's frame around it, after which the
 * window shows something else than the screen showed there before. Mapping
 * the window damages it too, before the program has drawn anything: a
 * window without a background keeps what was on the screen beneath it.
 * Prints "PID MS" and leaves the program running for the caller to end.
 *
 *   klv_bench_firstframe PROGRAM [ARGS...]
 */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static double nowMs (void)
{
    struct timespec t;
    clock_gettime (CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* Input-only windows take no damage object and short-lived windows may be
 * gone before it is made: such errors are expected and ignored. */
static int ignoreErrors (Display* d, XErrorEvent* e)
{
    (void) d;
    (void) e;
    return 0;
}

static long windowPid (Display* display, Window window)
{
    Atom type;
    int format;
    unsigned long items, left;
    unsigned char* data = NULL;
    long result = -1;

    if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False,
                            XA_CARDINAL, &type, &format, &items, &left, &data) == Success &&
        data != NULL && items == 1 && format == 32)
        result = *(long*) data;

    if (data != NULL)
        XFree (data);

    return result;
}

// 1 when the window's pixels differ from the screen's before the program
// started (screen), at the window's place, 0 when they do not, -1 when the
// window cannot be read (not viewable yet).
static int drawnOn (Display* display, Window window, XImage* screen)
{
    XWindowAttributes attributes;
    int x, y, drawn = 0;
    Window child;

    if (!XGetWindowAttributes (display, window, &attributes) ||
        !XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child))
        return -1;

    XImage* shown = XGetImage (display, window, 0, 0, (unsigned) attributes.width,
                               (unsigned) attributes.height, AllPlanes, ZPixmap);

    if (shown == NULL)
        return -1;

    for (int row = 0; row < attributes.height && !drawn; ++row)
        for (int column = 0; column < attributes.width && !drawn; ++column)
            if (x + column >= 0 && x + column < screen->width && y + row >= 0 && y + row < screen->height)
                drawn = XGetPixel (shown, column, row) != XGetPixel (screen, x + column, y + row);

    XDestroyImage (shown);
    return drawn;
}

// True when an event is there within ms milliseconds.
static int eventWithin (Display* display, int ms)
{
    struct pollfd p = {ConnectionNumber (display), POLLIN, 0};
    return XPending (display) > 0 || poll (&p, 1, ms) > 0;
}

// Takes the next event. Every new window is watched, as its owner is known
// only once the program has set the window's properties. Returns the
// program's window when the event is its damage, which is taken away before
// the window is read, so that no drawing after it goes unseen; else None.
static Window damagedWindow (Display* display, int damageEvent, pid_t pid)
{
    XEvent event;
    XNextEvent (display, &event);

    if (event.type == CreateNotify)
        XDamageCreate (display, event.xcreatewindow.window, XDamageReportNonEmpty);

    if (event.type != damageEvent + XDamageNotify)
        return None;

    const XDamageNotifyEvent* damage = (const XDamageNotifyEvent*) &event;

    if (windowPid (display, damage->drawable) != (long) pid)
        return None;

    XDamageSubtract (display, damage->damage, None, None);
    return damage->drawable;
}

// Prints the program's pid and the time to its first drawing; 1 when it
// drew nothing within 30 s.
static int waitForFirstFrame (Display* display, int damageEvent, pid_t pid, double start, XImage* screen)
{
    // A damaged window that could not be read yet: what was drawn before
    // its damage was taken away shows once it can, without another damage.
    Window unread = None;

    while (nowMs() - start < 30000)
    {
        const Window damaged = eventWithin (display, unread != None ? 1 : 1000)
                                   ? damagedWindow (display, damageEvent, pid)
                                   : unread;

        if (damaged == None)
            continue;

        const int drawn = drawnOn (display, damaged, screen);
        unread = drawn < 0 ? damaged : None;

        if (drawn > 0)
        {
            printf ("%d %.1f\n", (int) pid, nowMs() - start);
            return 0;
        }
    }

    fprintf (stderr, "no frame within 30 s\n");
    return 1;
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf (stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }

    Display* display = XOpenDisplay (NULL);
    int damageEvent, damageError;

    if (display == NULL || !XDamageQueryExtension (display, &damageEvent, &damageError))
    {
        fprintf (stderr, "no display with the DAMAGE extension\n");
        return 2;
    }

    XSetErrorHandler (ignoreErrors);
    XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
    const Window root = DefaultRootWindow (display);
    XImage* screen =
        XGetImage (display, root, 0, 0, (unsigned) DisplayWidth (display, DefaultScreen (display)),
                   (unsigned) DisplayHeight (display, DefaultScreen (display)), AllPlanes, ZPixmap);
    XSync (display, False);

    if (screen == NULL)
    {
        fprintf (stderr, "cannot read the screen\n");
        return 2;
    }

    const double start = nowMs();
    const pid_t pid = fork();

    if (pid == 0)
    {
        execvp (argv[1], argv + 1);
        _exit (127);
    }

    const int result = waitForFirstFrame (display, damageEvent, pid, start, screen);

    // A program that never drew is not left behind holding the caller's
    // output open.
    if (result != 0)
        kill (pid, SIGKILL);
    return result;
}
