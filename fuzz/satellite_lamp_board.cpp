// The lamp board's bytes on both sides of the line: the input, cut into
// reads, goes to the driver as the board's answers and to the simulated
// board as host record lists; between reads the driver plays patterns that
// the input picks and its own record lists go to the board, which must take
// every one of them. The first byte picks the read size.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "game/satellite/mechanics/cQelLedControl.h"
#include "tools/board_sim/LampBoard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t chunk = 1 + (data[0] & 0x3F);  // 1 to 64 bytes per read
    ++data;
    --size;
    cQelLedControl led;
    tools::LampBoard board;
    for (size_t at = 0; at < size; at += chunk) {
        const size_t n = size - at < chunk ? size - at : chunk;
        led.receiveBytes(data + at, uint32_t(n));
        board.receive(data + at, n);
        board.step();
        board.takeChanges();

        // A pattern request from the read's first byte (any number, also
        // outside the catalogue), then a cycle of up to 255 ms.
        const int8_t pattern = static_cast<int8_t>(data[at]);
        led.setSeatPattern(data[at] >> 7, pattern, n > 1 ? static_cast<int8_t>(data[at + 1]) : -1);
        led.advance(data[at]);
        uint8_t frame[qelLamp::kFrameMax];
        const uint32_t length = led.buildFrame(frame);
        if (length == 0) continue;
        // The end byte closes whatever the input left open; the driver's
        // own list after it is always good.
        const uint8_t end = qelLamp::kEnd;
        board.receive(&end, 1);
        board.step();
        const uint64_t taken = board.listsTaken();
        board.receive(frame, length);
        if (board.listsTaken() != taken + 1) __builtin_trap();
        if (board.step() != std::string(1, static_cast<char>(qelLamp::kAck))) __builtin_trap();
    }
    return 0;
}
