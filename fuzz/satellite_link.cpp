// The satellite's link over what the center (or another member) sends: tags
// 7-10 of any length from any member, handed to the link's handlers with its
// seats restored from the initial settings and a station word answered.
// Input: byte 0 the tag (7 + low two bits), byte 1 the sender's member
// number, the rest the message.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/sNetwork.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/system/cQelNetwork2Satellite.h"
#include "platform/time/LocalClock.h"

namespace {

// The clock is the fuzzer's: nothing is set on the machine.
bool keepClock(const platform::CalendarTime&, void*) { return true; }
s64 fixedNow(void*) { return 1700000000; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static sNetwork* net = nullptr;
    static cQelNetwork2Satellite* link = nullptr;
    static cQelDataCommonSatellite common;
    static cQelDataSatellite seatA;
    static cQelDataSatellite seatB;
    if (!net) {
        platform::installLocalClockSetter(&keepClock, &fixedNow, nullptr);
        VxNetStartInfo info = {};
        info.mApplicationKey[0] = 'Q';
        net = new sNetwork(&info);
        nNetwork::Session* s = net->createSession();
        s->getDatabase()->mSelfIndex = 1;
        s->getDatabase()->mHostIndex = 0;
        s->getDatabase()->mMember[0].mValid = true;
        s->getDatabase()->mMember[1].mValid = true;
        link = new cQelNetwork2Satellite();
        link->setSessionKey(2, 278, "M1.00", nullptr, 0);
        link->reset();
        link->setSeatData(&common, &seatA, &seatB);
    }
    const u32 tag = 7u + (data[0] & 3u);
    const s32 sender = static_cast<s8>(data[1]);
    const std::vector<u8> message(data + 2, data + size);
    const u32 n = static_cast<u32>(message.size());
    switch (tag) {
        case 7: link->onSystemMessage(sender, message.data(), n); break;
        case 8:
            link->mSettingsReceived = 0;
            link->onInitialSettings(sender, message.data(), n);
            break;
        case 9: link->onCommonBlock(sender, message.data(), n); break;
        default: link->onStationWord(sender, message.data(), n); break;
    }
    link->mFailed = 0;
    return 0;
}
