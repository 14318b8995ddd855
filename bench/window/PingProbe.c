// The window's event loop as a window manager sees it: sends _NET_WM_PING to a window every
// 5 ms until the stop file exists and times each answer (Qt answers from its event loop).
// Prints every answer slower than 100 ms, then the count, the longest and the mean.
// Usage: PingProbe WINDOW_ID STOP_FILE (DISPLAY set). Build: cc -O2 PingProbe.c -lX11
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
#include <sys/select.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
    if (argc < 3) { fprintf(stderr, "usage: pingprobe WINDOW_ID STOPFILE\n"); return 2; }
    Window win = (Window)strtoul(argv[1], NULL, 0);
    const char* stop = argv[2];
    Display* d = XOpenDisplay(NULL);
    if (!d) { fprintf(stderr, "no display\n"); return 1; }
    Window root = DefaultRootWindow(d);
    XSelectInput(d, root, StructureNotifyMask);
    Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    Atom ping = XInternAtom(d, "_NET_WM_PING", False);
    int fd = ConnectionNumber(d);
    long count = 0, slow = 0;
    double worst = 0, total = 0;
    unsigned long stamp = 1;
    const double t0 = now_ms();
    while (access(stop, F_OK) != 0) {
        XEvent e = {0};
        e.xclient.type = ClientMessage;
        e.xclient.window = win;
        e.xclient.message_type = protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long)ping;
        e.xclient.data.l[1] = (long)++stamp;
        e.xclient.data.l[2] = (long)win;
        const double sent = now_ms();
        XSendEvent(d, win, False, NoEventMask, &e);
        XFlush(d);
        int answered = 0;
        while (!answered) {
            while (XPending(d)) {
                XEvent r;
                XNextEvent(d, &r);
                if (r.type == ClientMessage && r.xclient.message_type == protocols &&
                    (Atom)r.xclient.data.l[0] == ping && (unsigned long)r.xclient.data.l[1] == stamp) {
                    answered = 1;
                }
            }
            if (answered) break;
            fd_set set; FD_ZERO(&set); FD_SET(fd, &set);
            struct timeval tv = {0, 20000};
            select(fd + 1, &set, NULL, NULL, &tv);
            if (now_ms() - sent > 120000) { fprintf(stderr, "no answer in 120 s\n"); return 1; }
        }
        const double took = now_ms() - sent;
        ++count; total += took;
        if (took > worst) worst = took;
        if (took > 100) { ++slow; printf("slow answer: %.1f ms at %.2f s\n", took, (sent - t0) / 1000.0); }
        usleep(5000);
    }
    printf("pings=%ld longest=%.1f ms mean=%.2f ms over100ms=%ld\n", count, worst,
           count ? total / count : 0.0, slow);
    return 0;
}
