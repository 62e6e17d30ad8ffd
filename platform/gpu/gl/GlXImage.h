// A window shown by handing the X server the picture's pixels, through
// shared memory where the server offers it: how a software rasteriser's
// picture reaches its window without another pass drawing it there. Kept
// apart from the rest of the back end: the X headers' macros (None, Bool,
// Status, ...) stay in its source.
#pragma once

#include <stdint.h>

#include <memory>

namespace platform::gpu::gl {

class XImageWindow {
public:
    // The window's pixels when its visual is 24-bit colour laid out as the
    // bytes blue, green, red and one unused (the layout a read-back as
    // GL_BGRA gives); null otherwise, and on any failure of the X calls.
    // Calls the X server.
    static std::unique_ptr<XImageWindow> make(void* display, unsigned long window);
    ~XImageWindow();
    XImageWindow(const XImageWindow&) = delete;
    XImageWindow& operator=(const XImageWindow&) = delete;

    // Where the next picture of width x height goes, rowBytes() a row, row 0
    // the top; null when no memory could be had for it. Once the server has
    // been handed this memory before, waits until it has read it. Calls the
    // X server.
    uint8_t* pixels(uint32_t width, uint32_t height);
    uint32_t rowBytes() const;
    // Hands the picture written into pixels() to the server, at the window's
    // top left corner. Calls the X server.
    void put();
    // Lets go of the server's side (the display is there) or only of this
    // process's memory (the display is lost: nothing more goes to it).
    void close(bool displayThere);
    bool sharedMemory() const;

private:
    struct State;
    explicit XImageWindow(std::unique_ptr<State> state);
    std::unique_ptr<State> mState;
};

}  // namespace platform::gpu::gl
