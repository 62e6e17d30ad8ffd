#pragma once
// Pieces both window back ends share: the order in which a window and the
// windows it owns are destroyed, and the restore channel that lets another
// copy of the program call a window back.

#include "platform/window/Window.h"

#include <map>
#include <memory>
#include <vector>

namespace platform::window::internal {

// The window and every window it owns, directly or through others, each
// owned window before its owner (deepest first, in creation order among
// equals). ownerOf maps every live window to its owner (0 for none).
std::vector<WindowId> destroyOrder(WindowId root, const std::map<WindowId, WindowId>& ownerOf);

// Where a program's windows stand on the desktop: the corner its window
// positions count from, read from "X,Y" (platform.ini [window] origin).
// Empty text is 0,0; text that is not two integers separated by a comma is
// refused (false, the origin 0,0).
bool parseOrigin(const char* text, int32_t* x, int32_t* y);

// One bound restore socket.
class RestoreListener {
public:
    RestoreListener() = default;
    ~RestoreListener();
    RestoreListener(const RestoreListener&) = delete;
    RestoreListener& operator=(const RestoreListener&) = delete;

    // Binds the socket of the key; false when the key is empty or too long,
    // or when another listener (in any process) holds it.
    bool listen(const char* key);
    // Reads every datagram waiting, without blocking; the number that came
    // from processes of this user (others are read and dropped).
    uint32_t drain();
    // The socket, readable while a datagram waits; -1 before listen.
    int fd() const { return mFd; }

private:
    int mFd = -1;
};

// Sends one restore request under the key; false when nobody listens.
bool sendRestore(const char* key);

// The listeners of one back end, by window.
class RestoreListeners {
public:
    // False when listen() fails (the key is taken or unusable).
    bool add(WindowId window, const char* key);
    // Closes the window's listeners, so another window may take the key.
    void remove(WindowId window);
    bool empty() const { return mEntries.empty(); }
    // The windows that got requests since the last call, once per request.
    std::vector<WindowId> poll();
    // The listeners' sockets, for a wait that a datagram should end.
    void appendFds(std::vector<int>* out) const;

private:
    struct Entry {
        WindowId window;
        std::unique_ptr<RestoreListener> listener;
    };
    std::vector<Entry> mEntries;
};

// How long a waitEvent sleeps at most between looks at the restore sockets.
constexpr uint32_t kRestorePollMs = 10;

// The SDL back end lives in its own library (platform_sdl); a program that
// links it offers it here at start-up, and createFromSettings takes it when
// platform.ini asks for it.
using BackendFactory = std::unique_ptr<Backend> (*)();
void offerSdlBackend(BackendFactory factory);

}  // namespace platform::window::internal
