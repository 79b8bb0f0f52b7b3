/* What the end-to-end tests do to the program's window that xdotool cannot:
 *
 *   xpoke move X Y      moves the pointer through XTEST (a real motion event; xdotool
 *                       warps the pointer, which SDL does not report as motion)
 *   xpoke close TITLE   sends a window close request (WM_DELETE_WINDOW) to the
 *                       top-level window called TITLE
 *   xpoke cursor        prints "hidden" when the pointer's cursor image is fully
 *                       transparent, else "visible"
 *
 * Exits 1 with a message when the display, the window or an extension is missing.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static Window findNamed(Display* display, Window parent, const char* title) {
    Window root, up, *children = 0;
    unsigned int n = 0;
    Window found = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &n)) return 0;
    for (unsigned int i = 0; i < n && !found; i++) {
        char* name = 0;
        if (XFetchName(display, children[i], &name) && name) {
            if (strcmp(name, title) == 0) found = children[i];
            XFree(name);
        }
        if (!found) found = findNamed(display, children[i], title);
    }
    if (children) XFree(children);
    return found;
}

static int closeWindow(Display* display, const char* title) {
    Window window = findNamed(display, DefaultRootWindow(display), title);
    if (!window) {
        fprintf(stderr, "xpoke: no window called \"%s\"\n", title);
        return 1;
    }
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    return 0;
}

static int cursorState(Display* display) {
    int eventBase, errorBase;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase)) {
        fprintf(stderr, "xpoke: no XFIXES extension\n");
        return 1;
    }
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) return 1;
    int visible = 0;
    for (int i = 0; i < image->width * image->height; i++) visible |= (image->pixels[i] >> 24) != 0;
    printf("%s\n", visible ? "visible" : "hidden");
    XFree(image);
    return 0;
}

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(0);
    if (!display) {
        fprintf(stderr, "xpoke: cannot open the display\n");
        return 1;
    }
    int status = 2;
    if (argc == 4 && strcmp(argv[1], "move") == 0) {
        int event, error, major, minor;
        if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
            fprintf(stderr, "xpoke: no XTEST extension\n");
            status = 1;
        } else {
            XTestFakeMotionEvent(display, DefaultScreen(display), atoi(argv[2]), atoi(argv[3]), CurrentTime);
            status = 0;
        }
    } else if (argc == 3 && strcmp(argv[1], "close") == 0) {
        status = closeWindow(display, argv[2]);
    } else if (argc == 2 && strcmp(argv[1], "cursor") == 0) {
        status = cursorState(display);
    } else {
        fprintf(stderr, "usage: xpoke move X Y | close TITLE | cursor\n");
    }
    XSync(display, False);
    XCloseDisplay(display);
    return status;
}
