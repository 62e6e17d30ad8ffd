// The link harness's peer: the satellite's game link on loopback with its two
// seats, which answer each command of the common block by the answer rule
// (the command itself up to 0x0B, the command minus 1 from 0x0C up). Prints
// each tag received ("TAG <tag> <size> <hex>"; a station word only with its
// station), "READY" once ready, "ERROR <row>" for each error raised and
// "FAILED" once the link fails; "quit" on standard input ends it.

#include <string>
#include <vector>

#include "engine/network/sNetwork.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/cQelListener.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/system/cQelNetwork2Satellite.h"
#include "game/satellite/system/sQelErrorSystem.h"
#include "tools/link_harness/HarnessNet.h"

using namespace linkharness;

namespace {

class PeerLink : public cQelNetwork2Satellite {
public:
    PeerLink(u8* common, u8* words, u8* blocks) : cQelNetwork2Satellite(common, words, blocks) {}
    void registerHandlers() override {
        registerHandler(TAG_SYSTEM, [](cQelNetwork2* l, s32 from, const u8* d, u32 n) {
            say("TAG 7 %u %s", n, hex(d, n).c_str());
            static_cast<PeerLink*>(l)->onSystemMessage(from, d, n);
        });
        registerHandler(TAG_SETTINGS, [](cQelNetwork2* l, s32 from, const u8* d, u32 n) {
            say("TAG 8 %u %s", n, hex(d, n).c_str());
            static_cast<PeerLink*>(l)->onInitialSettings(from, d, n);
        });
        registerHandler(TAG_COMMON, [](cQelNetwork2* l, s32 from, const u8* d, u32 n) {
            say("TAG 9 %u", n);
            static_cast<PeerLink*>(l)->onCommonBlock(from, d, n);
        });
        registerHandler(TAG_STATION, [](cQelNetwork2* l, s32 from, const u8* d, u32 n) {
            say("TAG 10 %u %u", n, n > 0 ? d[0] : 255u);
            static_cast<PeerLink*>(l)->onStationWord(from, d, n);
        });
    }
};

// A seat answering the command of its station.
class Answer : public nQelNetwork::cQelListener {
public:
    Answer(const u8* common, u8* block) : mpCommon(common), mpBlock(block) {}
    void notify() override {
        const u8 command = mpCommon[2 + mpBlock[0] % 6];
        mpBlock[2] = command >= 0x0C ? static_cast<u8>(command - 1) : command;
    }
    const u8* mpCommon;
    u8* mpBlock;
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, o) || o.pc > 255) {
        fprintf(stderr, "usage: link_peer --port N --key N --pc N [--frame-ms N] [--unresponsive-ms N]\n");
        return 2;
    }
    sNetwork* net = startNetwork(o);
    sQelErrorSystem errors;
    std::vector<u8> settings(qelLink::kSettingsBlockSize, 0), common(44, 0), words(16, 0), blocks(304, 0);
    qelLink::initSettingsBlock(settings.data());
    const u32 first = o.pc >= 1 && o.pc <= 3 ? 2 * (o.pc - 1) : 0;
    PeerLink link(common.data(), words.data(), blocks.data());
    link.setSessionKey(static_cast<u8>(o.pc), cQelNetwork2::kBuildNumber, "M1.00", nullptr, 0);
    cQelDataCommonSatellite commonData(settings.data(), common.data());
    cQelDataSatellite seatA(first, settings.data(), common.data(), words.data(), blocks.data());
    cQelDataSatellite seatB(first + 1, settings.data(), common.data(), words.data() + 8, blocks.data() + 152);
    link.setSeatData(&commonData, &seatA, &seatB);
    if (!link.start()) {
        say("FAILED start");
        return 1;
    }
    blocks[0] = static_cast<u8>(first);
    blocks[152] = static_cast<u8>(first + 1);
    Answer answers[2] = {{common.data(), blocks.data()}, {common.data(), blocks.data() + 152}};
    link.addStationListener(0, &answers[0]);
    link.addStationListener(1, &answers[1]);
    // The network rows the link raises for the PC's first station, every
    // one in order.
    errors.setupSeats(first, first + 1);
    static const std::vector<u32> none;
    auto rows = [&]() -> const std::vector<u32>& {
        const std::vector<u32>* raised = errors.getRaisedNetworkRows(first);
        return raised ? *raised : none;
    };
    return runLink(net, link, o, rows, [](const std::string&) {});
}
