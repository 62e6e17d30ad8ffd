// The satellite mechanics board's reply reader over arbitrary board bytes:
// the input is cut into reads and handed to the driver as its worker would
// (NUL bytes dropped, text wrapping at its size), each read followed by the
// reader; then the frame thread's step and takes. The first byte picks the
// read size and whether full frames are on.

#include <stddef.h>
#include <stdint.h>

#include "game/satellite/mechanics/cQelSatelliteMechaReply.h"
#include "game/satellite/mechanics/cQelSatelliteMechaSerial.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    cQelSatelliteMechaSerial driver;
    if (data[0] & 1) driver.enableFullFrame();
    const size_t chunk = 1 + (data[0] >> 1);  // 1 to 128 bytes per read
    ++data;
    --size;
    // The reader alone, on the whole input.
    parseMechaReply(reinterpret_cast<const char*>(data), uint32_t(size), nullptr);
    for (size_t at = 0; at < size; at += chunk) {
        const size_t n = size - at < chunk ? size - at : chunk;
        driver.receiveBytes(data + at, uint32_t(n));
        driver.processText();
        driver.update(0.1f);
        for (uint32_t s = 0; s < 2; ++s) {
            driver.takeMedalCount(s);
            driver.takeCoinCount(s);
            driver.takeHopperReport(s);
        }
        cQelSatelliteMechaSerial::HostFrame frame;
        driver.buildHostFrame(&frame);
    }
    return 0;
}
