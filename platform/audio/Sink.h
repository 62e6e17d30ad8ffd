#pragma once
// Where the mixer graph's output goes: a device that pulls frames from the
// engine. Two kinds: the null sink (platform/audio/NullSink.h), which
// renders only when asked, and the SDL2 sink, whose callback thread pulls.
// The SDL2 sink lives in its own library (platform_sdl_audio); a program
// that links it offers it here at start-up.
//
// platform.ini, section [audio]:
//   backend   "null" (default) or "sdl"
//   channels  channel count of the null sink's device, 1..8 (default 2)
//   wav       a file the null sink records to: it then renders in real
//             time and writes the file when it closes (none by default)
// A value out of range falls back to the default with a message.

#include <stdint.h>

#include <memory>

namespace platform::audio {

class Engine;

class Sink {
public:
    virtual ~Sink();
    virtual const char* name() const = 0;
    // The device's channel count; false when there is no device.
    virtual bool probe(uint32_t* channels) = 0;
    // Starts pulling frames of `channels` interleaved floats at 48 kHz from
    // engine->render. False when the device cannot be opened.
    virtual bool open(uint32_t channels, Engine* engine) = 0;
    // Stops pulling; when it returns no render call runs any more. Must not
    // be called from the sink's own thread.
    virtual void close() = 0;
};

// The sink platform.ini names; the null sink when the SDL2 sink is not
// linked in or cannot start (with a message).
std::unique_ptr<Sink> createSinkFromSettings();
// The null sink of the settings' channel count.
std::unique_ptr<Sink> createNullSinkFromSettings();

namespace internal {
using SinkFactory = std::unique_ptr<Sink> (*)();
void offerSdlSink(SinkFactory factory);
}  // namespace internal

}  // namespace platform::audio
