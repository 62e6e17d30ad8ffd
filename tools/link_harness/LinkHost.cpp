// The link harness's host: the center's game link on loopback, standing in
// for the center's game flow. Prints "READY" once the exchange runs, each
// tag-8 message it sends ("SENT8 <member> <hex>"), each error raised
// ("ERROR <row>"), and answers commands from standard input:
//   cmd <code>         every station's command byte
//   flags <mask>       sets these bits of the common block's flag word
//   stats              "STATS <blocks of stations 0-5> <common blocks sent>"
//   quit

#include <string.h>

#include <string>
#include <vector>

#include "engine/network/sNetwork.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/center/state/cQelDataCenterListener.h"
#include "game/center/system/cQelNetwork2Center.h"
#include "game/center/system/sQelErrorSystem.h"
#include "game/common/QelLinkCodec.h"
#include "tools/link_harness/HarnessNet.h"

using namespace linkharness;

namespace {

class HostLink : public cQelNetwork2Center {
public:
    HostLink(u8* common, u8* blocks, u8* words, u32 timeout)
        : cQelNetwork2Center(common, blocks, words), mTimeout(timeout) {}
    u32 getTimeoutFrames() const override { return mTimeout ? mTimeout : kTimeoutFrames; }
    bool sendTo(u32 target, u32 tag, const u8* data, u32 size) override {
        if (tag == TAG_SETTINGS) say("SENT8 %u %s", target, hex(data, size).c_str());
        if (tag == TAG_COMMON) ++mCommonSent;
        return cQelNetwork2Center::sendTo(target, tag, data, size);
    }
    u32 mTimeout;
    u32 mCommonSent = 0;
};

// Counts the blocks of its station.
class Counter : public nQelNetwork::cQelListener {
public:
    void notify() override { ++mBlocks; }
    u32 mBlocks = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, o)) {
        fprintf(stderr, "usage: link_host --port N --key N [--frame-ms N] [--unresponsive-ms N] [--timeout N]\n");
        return 2;
    }
    sNetwork* net = startNetwork(o);
    sQelErrorSystem errors;
    std::vector<u8> centerData(cQelDataCenter::kCenterDataSize, 0), common(44, 0), blocks(6 * 152, 0), words(6 * 8, 0);
    cQelCenterRecord& record = *reinterpret_cast<cQelCenterRecord*>(centerData.data());
    // The stations' stored values: each station's half of tag 8 differs.
    for (u32 s = 0; s < 6; ++s) {
        record.mAttendantA[s] = 1000 + 100 * s;  // the credit
        record.mAttendantFirstBytes[s] = static_cast<u8>(10 + s);
        record.mAttendantC[s] = 7000 + s;
        words[8 * s] = static_cast<u8>(s);
    }
    record.mSettingsCopy.mTodayBetTime = 4;
    cQelDataCenter data(centerData.data(), common.data(), blocks.data(), words.data());
    HostLink link(common.data(), blocks.data(), words.data(), o.timeoutFrames);
    link.setDataCenter(&data);
    link.setSessionKey(0, cQelNetwork2::kBuildNumber, "C1.00", "C2.00", 0);
    if (!link.start()) {
        say("FAILED start");
        return 1;
    }
    Counter counters[6];
    std::vector<cQelDataCenterListener> stations;
    for (u32 s = 0; s < 6; ++s) stations.emplace_back(s, &data);
    for (u32 s = 0; s < 6; ++s) {
        link.addStationListener(s, &counters[s]);
        link.addStationListener(s, &stations[s]);
    }
    link.loadRecords(centerData.data());
    // The network rows the link raises, every one in order.
    auto rows = [&]() -> const std::vector<u32>& { return errors.getRaisedNetworkRows(); };
    return runLink(net, link, o, rows, [&](const std::string& line) {
        unsigned code = 0;
        if (sscanf(line.c_str(), "cmd %u", &code) == 1) data.setCommandAll(static_cast<u8>(code));
        unsigned mask = 0;
        if (sscanf(line.c_str(), "flags %u", &mask) == 1)
            qelLink::wr16(common.data(), qelLink::com::kFlags, data.getFlags() | (mask & 0xFFFFu));
        if (line == "stats") {
            say("STATS %u %u %u %u %u %u %u", counters[0].mBlocks, counters[1].mBlocks, counters[2].mBlocks,
                counters[3].mBlocks, counters[4].mBlocks, counters[5].mBlocks, link.mCommonSent);
        }
    });
}
