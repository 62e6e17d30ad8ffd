// The center's report-frame parser over arbitrary board bytes: the input is
// cut into reads, each collected as the frame buffer collects received text;
// every well-formed frame is parsed line by line and ends its update.
// The first byte picks the board (COM1 or COM2) and the read size.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "game/center/mechanics/cQelCenterRs232cApp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    cQelCenterRs232cAppCOM1 com1;
    cQelCenterRs232cAppCOM2 com2;
    cQelCenterRs232cApp& board = (data[0] & 1) ? static_cast<cQelCenterRs232cApp&>(com2) : com1;
    const size_t chunk = 1 + (data[0] >> 1);  // 1 to 128 bytes per read
    board.getPocketData().mLaunched = data[0] & 7;
    board.getPocketData().mExtraBallMode = (data[0] & 8) != 0;
    ++data;
    --size;

    for (size_t at = 0; at < size; at += chunk) {
        const size_t n = size - at < chunk ? size - at : chunk;
        board.receiveText(data + at, uint32_t(n));
        if (board.isFrameValid()) {
            const char* text = board.frameText();
            const size_t end = size_t(board.getFrameEnd());
            const char* first = static_cast<const char*>(memchr(text, '/', end));
            if (first) board.parseLines(first, uint32_t(text + end - first));
        }
        board.endFrame();
        while (board.takePocketEvent() != cQelCenterRs232cApp::kNoPocket) {}
    }
    return 0;
}
