// A window's pixels handed to the X server (see GlXImage.h). With the
// server's shared memory, each of two images in turn: the server reads one
// while the next picture is written into the other, and an image is
// written again only once the server has answered everything asked before
// (one round trip, long done by then). Without it (a server on another
// machine), the pixels go in the request itself.
#include "platform/gpu/gl/GlXImage.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shmproto.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <mutex>

namespace platform::gpu::gl {

namespace {

// The attach of a shared memory segment fails at the server (as on a server
// that cannot see this process's memory) only in an error event: a handler
// of its own takes that one while the attach is waited for, and hands every
// other error to the handler it stands in for.
std::mutex gAttachMutex;
int gShmOpcode = 0;
bool gAttachFailed = false;
XErrorHandler gOtherErrors = nullptr;

int onAttachError(Display* display, XErrorEvent* e) {
    if (e->request_code == gShmOpcode && e->minor_code == X_ShmAttach) {
        gAttachFailed = true;
        return 0;
    }
    return gOtherErrors ? gOtherErrors(display, e) : 0;
}

// Shared memory reaches a server on this machine only.
bool onThisMachine(Display* display) {
    const char* name = DisplayString(display);
    return name && (name[0] == ':' || strncmp(name, "unix:", 5) == 0);
}

}  // namespace

struct XImageWindow::State {
    struct Image {
        XImage* image = nullptr;
        XShmSegmentInfo segment{};
        bool handed = false;  // the server may still read it
    };

    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    bool shm = false;
    int shmOpcode = 0;
    Image images[2];
    int current = 0;  // the image pixels() answered last
    uint32_t width = 0, height = 0;

    // This process's side of an image; the server's too when asked.
    void drop(Image& i, bool server) {
        if (!i.image) return;
        if (shm) {
            if (server) XShmDetach(display, &i.segment);
            shmdt(i.segment.shmaddr);
            i.image->data = nullptr;
        }
        // No request: frees the image, and the pixels of one made with
        // malloc'd ones.
        XDestroyImage(i.image);
        i = Image{};
    }

    bool makeShared(Image& i, uint32_t w, uint32_t h) {
        XImage* image =
            XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &i.segment, w, h);
        if (!image) return false;
        const size_t bytes = static_cast<size_t>(image->bytes_per_line) * h;
        i.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (i.segment.shmid < 0) {
            XDestroyImage(image);
            return false;
        }
        i.segment.shmaddr = static_cast<char*>(shmat(i.segment.shmid, nullptr, 0));
        if (i.segment.shmaddr == reinterpret_cast<char*>(-1)) {
            shmctl(i.segment.shmid, IPC_RMID, nullptr);
            XDestroyImage(image);
            return false;
        }
        i.segment.readOnly = True;
        image->data = i.segment.shmaddr;
        bool attached = false;
        {
            std::lock_guard<std::mutex> lock(gAttachMutex);
            gShmOpcode = shmOpcode;
            gAttachFailed = false;
            gOtherErrors = XSetErrorHandler(onAttachError);
            attached = XShmAttach(display, &i.segment) != 0;
            XSync(display, False);
            XSetErrorHandler(gOtherErrors);
            attached = attached && !gAttachFailed;
        }
        // Gone once both sides let go of it, even if this process ends first.
        shmctl(i.segment.shmid, IPC_RMID, nullptr);
        if (!attached) {
            shmdt(i.segment.shmaddr);
            image->data = nullptr;
            XDestroyImage(image);
            i = Image{};
            return false;
        }
        i.image = image;
        return true;
    }

    bool makePlain(Image& i, uint32_t w, uint32_t h) {
        const size_t row = static_cast<size_t>(w) * 4;
        char* data = static_cast<char*>(malloc(row * h));
        if (!data) return false;
        i.image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, data, w, h, 32,
                               static_cast<int>(row));
        if (!i.image) {
            free(data);
            return false;
        }
        return true;
    }
};

XImageWindow::XImageWindow(std::unique_ptr<State> state) : mState(std::move(state)) {}

XImageWindow::~XImageWindow() = default;

std::unique_ptr<XImageWindow> XImageWindow::make(void* displayPointer, unsigned long window) {
    auto* display = static_cast<Display*>(displayPointer);
    if (!display || !window) return nullptr;
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a) || !a.visual) return nullptr;
    const Visual* v = a.visual;
    // Direct colour too (a server's default visual may be one): its pixels
    // are laid out as true colour's, as the driver's own copy to the window
    // takes them.
    if (a.depth != 24 || (v->c_class != TrueColor && v->c_class != DirectColor) || v->red_mask != 0xFF0000 ||
        v->green_mask != 0xFF00 || v->blue_mask != 0xFF || ImageByteOrder(display) != LSBFirst)
        return nullptr;
    bool thirtyTwo = false;
    int formats = 0;
    if (XPixmapFormatValues* f = XListPixmapFormats(display, &formats)) {
        for (int i = 0; i < formats; ++i)
            if (f[i].depth == 24) thirtyTwo = f[i].bits_per_pixel == 32;
        XFree(f);
    }
    if (!thirtyTwo) return nullptr;
    auto s = std::make_unique<State>();
    s->display = display;
    s->window = window;
    s->visual = a.visual;
    s->depth = a.depth;
    int event = 0, error = 0;
    s->shm = onThisMachine(display) && XShmQueryExtension(display) &&
        XQueryExtension(display, "MIT-SHM", &s->shmOpcode, &event, &error);
    s->gc = XCreateGC(display, window, 0, nullptr);
    if (!s->gc) return nullptr;
    return std::unique_ptr<XImageWindow>(new XImageWindow(std::move(s)));
}

uint8_t* XImageWindow::pixels(uint32_t width, uint32_t height) {
    State& s = *mState;
    if (width == 0 || height == 0) return nullptr;
    if (width != s.width || height != s.height) {
        if (s.images[0].handed || s.images[1].handed) XSync(s.display, False);
        for (State::Image& i : s.images) s.drop(i, true);
        s.width = width;
        s.height = height;
    }
    s.current = s.shm ? 1 - s.current : 0;
    State::Image& i = s.images[s.current];
    if (!i.image) {
        // A server that refuses the shared memory gets the pixels in its
        // requests from then on.
        if (s.shm && !s.makeShared(i, width, height)) {
            fprintf(stderr, "gl: the X server takes no shared memory; the window's pixels go in its requests\n");
            for (State::Image& other : s.images) s.drop(other, true);
            s.shm = false;
            s.current = 0;
        }
        if (!s.images[s.current].image && !s.makePlain(s.images[s.current], width, height)) return nullptr;
    }
    State::Image& now = s.images[s.current];
    if (now.handed) {
        XSync(s.display, False);
        for (State::Image& any : s.images) any.handed = false;
    }
    return reinterpret_cast<uint8_t*>(now.image->data);
}

uint32_t XImageWindow::rowBytes() const {
    const State::Image& i = mState->images[mState->current];
    return i.image ? static_cast<uint32_t>(i.image->bytes_per_line) : mState->width * 4;
}

void XImageWindow::put() {
    State& s = *mState;
    State::Image& i = s.images[s.current];
    if (!i.image) return;
    if (s.shm) {
        XShmPutImage(s.display, s.window, s.gc, i.image, 0, 0, 0, 0, s.width, s.height, False);
        i.handed = true;
    } else {
        XPutImage(s.display, s.window, s.gc, i.image, 0, 0, 0, 0, s.width, s.height);
    }
    XFlush(s.display);
}

void XImageWindow::close(bool displayThere) {
    State& s = *mState;
    if (displayThere && (s.images[0].handed || s.images[1].handed)) XSync(s.display, False);
    for (State::Image& i : s.images) s.drop(i, displayThere);
    if (displayThere && s.gc) XFreeGC(s.display, s.gc);
    s.gc = nullptr;
}

bool XImageWindow::sharedMemory() const { return mState->shm; }

}  // namespace platform::gpu::gl
