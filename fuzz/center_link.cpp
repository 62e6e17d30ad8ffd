// The center's link over what the satellites send: station blocks (tag 10)
// of any length from any member, with three satellite PCs in use and the
// last place answered by the center, the blocks' processing into the center
// data, and the exchange cycle and answers after each.
// Input: byte 0 the sender's member number, the rest the message.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/center/state/cQelDataCenter.h"
#include "game/center/state/cQelDataCenterListener.h"
#include "game/center/system/cQelNetwork2Center.h"
#include "game/common/QelLinkCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static std::vector<u8> centerData(cQelDataCenter::kCenterDataSize), common(44), blocks(6 * 152), words(6 * 8);
    static cQelDataCenter link_data(centerData.data(), common.data(), blocks.data(), words.data());
    static cQelNetwork2Center link(common.data(), blocks.data(), words.data());
    static bool ready = false;
    static std::vector<cQelDataCenterListener> listeners;
    if (!ready) {
        ready = true;
        link.setDataCenter(&link_data);
        link.reset();
        for (u32 s = 0; s < 6; ++s) listeners.emplace_back(s, &link_data);
        for (u32 s = 0; s < 6; ++s) link.addStationListener(s, &listeners[s]);
        for (u32 m = 1; m < 4; ++m) {
            link.mMembers[m].inUse = 1;
            link.mMembers[m].pcNumber = static_cast<u8>(m);
        }
        link.mMembers[3].centerAnswers = 1;
    }
    const s32 sender = static_cast<s8>(data[0]);
    const std::vector<u8> message(data + 1, data + size);
    link.onStationBlock(sender, message.data(), static_cast<u32>(message.size()));
    for (u32 s = 0; s < 6; ++s) common[2 + s] = message.empty() ? 0 : message[s % message.size()];
    link.runCycle();
    u8 settings[qelLink::kInitialSettingsSize];
    link_data.packInitialSettings(message.empty() ? 0 : message[0] % 6u, settings);
    return 0;
}
