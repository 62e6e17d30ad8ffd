// The bytes the center sends a seat: the initial settings (tag 8) decoded
// into the settings block and both seats restored from it, then a game reset
// and a last-game message over what was restored; and the packed forms of
// the payout-control records, unpacked whole or short.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/common/QelLinkCodec.h"
#include "game/common/cQelRecordPayoutControl.h"
#include "game/satellite/state/cQelDataSatellite.h"

using namespace qelLink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const u32 n = size > 0xFFFFFFu ? 0xFFFFFFu : static_cast<u32>(size);

    u8 settings[kSettingsBlockSize];
    u8 common[kCommonBlockSize] = {};
    u8 words[2][kStationWordSize] = {};
    u8 blocks[2][kStationBlockSize] = {};
    initSettingsBlock(settings);
    resetCommonBlock(common);
    decodeInitialSettings(settings, data, n);
    for (u32 st = 0; st < 2; ++st) {
        initStationWord(words[st]);
        blocks[st][0] = static_cast<u8>(st);
        resetStationBlock(blocks[st]);
        cQelDataSatellite seat(st, settings, common, words[st], blocks[st]);
        seat.decodeSeatMessage(data, n);
        seat.addGaugeLevel(1);
        seat.acceptReservedEntry();
        seat.settleJpChallenge(1, 10);
        seat.resetGames();
        u8 message[20];
        seat.packMessage(1, 0, message);
    }

    std::vector<u8> image(data, data + n);
    cQelRecordPayoutControl control("payout_ctrl_st1");
    cQelRecordPayoutDifferent difference("payout_diff_st1");
    control.apply(image);
    difference.apply(image);
    (void)control.image();
    (void)difference.image();
    return 0;
}
