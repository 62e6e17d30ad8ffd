/*
 * Holds the desktop state that input back ends share through their base class, and chooses which
 * back end a program uses. Shortcut settings and hot keys are plain records in Desktop, read and
 * changed under its mutex. createFromSettings makes a back end for the caller to own, while
 * install only publishes a pointer that current returns, with a headless one as fallback.
 */
#include "platform/input/Input.h"

#include "platform/ini/PlatformSettings.h"
#include "platform/input/InputInternal.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace platform::input {

struct Backend::Desktop {
    mutable std::mutex mutex;
    ShortcutSettings shortcuts;
    uint32_t shortcutWrites = 0;
    // Maps (window, id) to (modifiers, virtual key).
    std::map<std::pair<window::WindowId, int32_t>, std::pair<uint32_t, uint32_t>> hotKeys;
};

Backend::Backend() : mpDesktop(std::make_unique<Desktop>()) {}

// Defined here because Desktop is a complete type only in this file.
Backend::~Backend() = default;

ShortcutSettings Backend::shortcutSettings() const {
    std::lock_guard<std::mutex> lock(mpDesktop->mutex);
    return mpDesktop->shortcuts;
}

void Backend::setShortcutSettings(const ShortcutSettings& settings) {
    std::lock_guard<std::mutex> lock(mpDesktop->mutex);
    mpDesktop->shortcuts = settings;
    ++mpDesktop->shortcutWrites;
}

uint32_t Backend::shortcutWriteCount() const {
    std::lock_guard<std::mutex> lock(mpDesktop->mutex);
    return mpDesktop->shortcutWrites;
}

bool Backend::registerHotKey(window::WindowId window, int32_t id, uint32_t modifiers, uint32_t virtualKey) {
    std::lock_guard<std::mutex> lock(mpDesktop->mutex);
    // emplace does not overwrite: a second registration of the same window and id returns false
    // and keeps the first keys. The same keys under another id are accepted.
    return mpDesktop->hotKeys.emplace(std::make_pair(window, id), std::make_pair(modifiers, virtualKey)).second;
}

bool Backend::unregisterHotKey(window::WindowId window, int32_t id) {
    std::lock_guard<std::mutex> lock(mpDesktop->mutex);
    return mpDesktop->hotKeys.erase(std::make_pair(window, id)) != 0;
}

bool Backend::isHotKeyRegistered(window::WindowId window, int32_t id) const {
    std::lock_guard<std::mutex> lock(mpDesktop->mutex);
    return mpDesktop->hotKeys.count(std::make_pair(window, id)) != 0;
}

namespace {

std::atomic<internal::BackendFactory> gSdlFactory{nullptr};
std::atomic<Backend*> gInstalled{nullptr};

}  // namespace

void internal::offerSdlBackend(BackendFactory factory) { gSdlFactory.store(factory); }

std::unique_ptr<Backend> createFromSettings(window::Backend* windows) {
    // The default follows the window back end, and a null one means headless. The "backend"
    // setting overrides it in either direction.
    const char* byWindows = windows && strcmp(windows->name(), "sdl") == 0 ? "sdl" : "headless";
    const std::string backend = platform::ini::platformSetting("input", "backend", byWindows);
    if (strcasecmp(backend.c_str(), "sdl") == 0) {
        const internal::BackendFactory sdl = gSdlFactory.load();
        if (!sdl) {
            fprintf(stderr, "input: this program has no SDL back end; using the headless back end\n");
        } else if (std::unique_ptr<Backend> input = sdl(windows)) {
            return input;  // (else the back end has said why)
        }
    }
    // Reached for any name other than "sdl", and also when SDL is wanted but has no factory or its
    // factory returns null.
    return createHeadless();
}

Backend& current() {
    if (Backend* installed = gInstalled.load(std::memory_order_acquire)) return *installed;
    // Never destroyed: systems may still hold it while the process ends.
    static HeadlessBackend* const fallback = new HeadlessBackend();
    return *fallback;
}

// Takes no ownership: the back end must outlive its use through current, and null brings the
// fallback back. The release store pairs with the acquire load there, so a thread that sees the
// pointer also sees the finished object.
void install(Backend* backend) { gInstalled.store(backend, std::memory_order_release); }

}  // namespace platform::input
