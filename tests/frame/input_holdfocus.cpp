// Another program for the hot-key test: a plain X11 window that takes the keyboard focus on a
// display and keeps it until it is ended.
#include <X11/Xlib.h>

#include <cstdio>

int holdFocus(const char *display)
{
    Display *d = XOpenDisplay(display);
    if (!d)
        return 1;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 100, 100, 0, 0, 0);
    XSelectInput(d, w, KeyPressMask | StructureNotifyMask);
    XMapWindow(d, w);
    XEvent e;
    do
        XNextEvent(d, &e);
    while (e.type != MapNotify);
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        XNextEvent(d, &e);
}
