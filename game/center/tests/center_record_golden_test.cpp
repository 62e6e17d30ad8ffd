// The center data block byte for byte: a fixed run of the center's data
// class (station blocks taken, a day change, payout rates, rounds, events,
// pending events, pockets, units, the initial settings read back) and of
// its record writer (the records filled from a patterned block, then every
// record rewritten and taken back) must leave exactly the bytes kept in
// tests/data/center_record_golden.txt, which a build from before the block
// was given its named layout wrote. A changed byte is reported with its
// offset and the field that holds it.
//
// QEL_RECORD_REGENERATE=1 writes the file anew instead (only when the block's
// bytes are meant to change).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CenterRecordFields.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/SharedMemory.h"
#include "engine/network/sNetwork.h"
#include "game/center/records/cQelCenterRecord.h"
#include "game/center/records/cQelCenterRecordWriter.h"
#include "game/center/records/sQelBackup.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/center/tests/RecordWriterNode.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelRecordBase.h"
#include "game/common/cQelRecordGroup.h"
#include "platform/time/LocalClock.h"

using namespace nNetwork::nSharedMemory2;

namespace center_record_golden_test {

constexpr s64 kClock = 1767225600;  // the wall clock the data class reads

int64_t fixedClock(void*) { return kClock; }

// Byte i of a pattern: no two neighbouring bytes alike, so that a field
// read or written one byte off shows.
u8 pattern(u32 i, u32 seed) { return static_cast<u8>(i * 37u + seed * 101u + (i >> 8) * 7u + 11u); }

void fill(u8* p, u32 n, u32 seed) {
    for (u32 i = 0; i < n; ++i) p[i] = pattern(i, seed);
}

using Sections = std::map<std::string, std::vector<u8>>;

std::string hex(const std::vector<u8>& bytes) {
    static const char* kDigits = "0123456789abcdef";
    std::string s;
    s.reserve(2 * bytes.size());
    for (u8 b : bytes) {
        s += kDigits[b >> 4];
        s += kDigits[b & 15];
    }
    return s;
}

bool unhex(const std::string& s, std::vector<u8>* out) {
    if (s.size() % 2) return false;
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    out->clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        const int hi = digit(s[i]), lo = digit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(static_cast<u8>(hi << 4 | lo));
    }
    return true;
}

std::string goldenPath() { return std::string(QEL_TEST_DATA_DIR) + "/center_record_golden.txt"; }

// ---- The data class's run ----

void runDataClass(Sections* out) {
    platform::installLocalClockSetter(nullptr, fixedClock, nullptr);
    std::vector<u8> centerData(cQelDataCenter::kCenterDataSize), common(44), blocks(6 * 152), words(6 * 8);
    fill(centerData.data(), static_cast<u32>(centerData.size()), 1);
    fill(common.data(), 44, 2);
    fill(blocks.data(), 6 * 152, 3);
    fill(words.data(), 48, 4);
    // Stations 0-5 in the blocks' station bytes, one block naming none.
    for (u32 s = 0; s < 6; ++s) blocks[152 * s] = static_cast<u8>(s);
    std::vector<u8> reads;
    {
        cQelDataCenter d(centerData.data(), common.data(), blocks.data(), words.data());
        for (u32 s = 0; s < 6; ++s) d.takeCounterBase(s, blocks.data() + 152 * s);
        // Every counter and mirrored field of the blocks moves on.
        for (u32 round = 0; round < 3; ++round) {
            for (u32 s = 0; s < 6; ++s) {
                u8* b = blocks.data() + 152 * s;
                for (u32 i = 1; i < 152; ++i) b[i] = static_cast<u8>(b[i] + 3 * round + s + (i & 7));
                if (round == 2 && s == 5) b[0] = 9;  // no station: changes nothing
                d.onStationBlock(s);
            }
        }
        d.newDay(kClock - 3600);
        d.newDay(kClock);
        for (u32 s = 0; s < 6; ++s) d.setStationMark(s, s == 4 ? 1 : 0);
        // Rates written for every station: the marked one waits.
        auto& stored = reinterpret_cast<cQelCenterRecord*>(centerData.data())->mSettings;
        for (u32 s = 0; s < 6; ++s) stored.mPayoutFlagA[s] = 1;
        d.applyPayoutRates();
        for (u32 i = 0; i < 7; ++i) d.countRound(i % 3 == 0);
        for (u32 b = 0; b < 23; ++b) d.countBallRound(b, b % 2 == 0);
        d.addResult(false, 5);
        d.addResult(true, 1234);
        const u8 flagsA[6] = {1, 0, 1, 0, 0, 1}, flagsB[6] = {0, 1, 0, 0, 1, 0};
        d.pushPendingEvent(1, flagsA);
        d.pushPendingEvent(2, flagsB);
        reads.push_back(d.isPendingEvent() ? 1 : 0);
        reads.push_back(static_cast<u8>(d.getPendingKind()));
        for (u32 s = 0; s < 7; ++s) reads.push_back(d.getPendingStationFlag(s));
        d.popPendingEvent();
        reads.push_back(static_cast<u8>(d.getPendingKind()));
        for (u32 i = 0; i < 19; ++i) d.setPocketValue(i, 1000 + 17 * i);
        d.savePocketValues();
        for (u32 i = 0; i < 19; ++i) d.setPocketValue(i, 2000 + 3 * i);
        d.setPrevPocketValue(3, 77);
        for (u32 i = 0; i < 19; ++i) {
            const u32 v = d.getPocketValue(i) ^ d.getPrevPocketValue(i);
            for (u32 k = 0; k < 4; ++k) reads.push_back(static_cast<u8>(v >> (8 * k)));
        }
        for (u32 u = 0; u < 4; ++u) {
            d.setUnitState(u, static_cast<u8>(10 + u));
            d.setUnitFlagA(u, static_cast<u8>(20 + u));
            d.setUnitFlagB(u, static_cast<u8>(30 + u));
            d.setUnitCountA(u, 40000 + u);
            d.setUnitCountB(u, 50000 + u);
        }
        d.setBoardStateCom1(0x5A);
        d.setBoardStateCom2(0xA5);
        reads.push_back(d.getSetupByte());
        d.setSetupByte(24);
        reads.push_back(d.getSetupByte());
        reads.push_back(d.getEcoMode());
        reads.push_back(d.getTodayBetTime());
        reads.push_back(d.getRightHolderByte());
        for (u32 k = 0; k < 14; ++k) d.logEvent(k % 6);
        reads.push_back(static_cast<u8>(d.newestEvent()));
        d.mTraceOn = 1;
        for (s32 key = -1; key < 23; ++key) {
            d.traceStart(key, 1.0f);
            d.traceEnd(key, 2.0f);
        }
        std::vector<u8> settings;
        for (u32 s = 0; s < 6; ++s) {
            std::vector<u8> message(236);
            fill(message.data(), 236, 5 + s);
            d.packInitialSettings(s, message.data());
            settings.insert(settings.end(), message.begin(), message.end());
        }
        (*out)["data.initial_settings"] = settings;
        std::vector<u8> totals;
        for (u32 s = 0; s < 7; ++s) {
            const u32 v = cQelCenterRecordWriter::getAttendantTotal(centerData.data(), s);
            for (u32 k = 0; k < 4; ++k) totals.push_back(static_cast<u8>(v >> (8 * k)));
        }
        (*out)["data.attendant_totals"] = totals;
    }
    platform::installLocalClockSetter(nullptr, nullptr, nullptr);
    (*out)["data.center_data"] = centerData;
    (*out)["data.common"] = common;
    (*out)["data.words"] = words;
    (*out)["data.reads"] = reads;
}

// ---- The record writer's run ----

class WriterRun : public record_writer_node::RecordWriterNode {
public:
    WriterRun() : RecordWriterNode('G') {}
    // Every record of every group, packed, in the groups' order.
    std::vector<u8> records() const {
        std::vector<u8> all;
        for (u32 g = 0; g < cQelNetworkSharedMemory::kGroups; ++g) {
            const cQelRecordGroup* group = mNode.getGroup(g);
            if (!group) continue;
            for (u32 i = 0; i < group->getRecordCount(); ++i)
                if (const cQelRecordBase* r = group->getRecord(i)) r->pack(all);
        }
        return all;
    }
    // Every record's packed form rewritten with a pattern of its own.
    void rewriteRecords(u32 seed) {
        u32 n = 0;
        for (u32 g = 0; g < cQelNetworkSharedMemory::kGroups; ++g) {
            cQelRecordGroup* group = mNode.getGroup(g);
            if (!group) continue;
            for (u32 i = 0; i < group->getRecordCount(); ++i) {
                cQelRecordBase* r = group->getRecord(i);
                if (!r) continue;
                std::vector<u8> bytes(r->getPackedSize());
                fill(bytes.data(), static_cast<u32>(bytes.size()), seed + n++);
                r->unpack(bytes.data());
            }
        }
    }

    cQelCenterRecordWriter mWriter;
};

void runWriter(Sections* out) {
    WriterRun run;
    std::vector<u8> block(sizeof(cQelCenterRecord));
    fill(block.data(), static_cast<u32>(block.size()), 7);
    run.mWriter.load(&run.mNode, block.data());
    (*out)["writer.records_loaded"] = run.records();
    (*out)["writer.block_loaded"] = block;
    run.settle();
    // The block moves on (the station totals, the logs, the inspection
    // counters): the records follow it.
    fill(block.data(), static_cast<u32>(block.size()), 8);
    run.mWriter.sync(&run.mNode, block.data(), 1000);
    run.settle();
    (*out)["writer.records_followed"] = run.records();
    // Every record rewritten: what the stations and the test modes own goes
    // into the block.
    run.rewriteRecords(9);
    run.mWriter.sync(&run.mNode, block.data(), 2000);
    run.settle();
    run.mWriter.sync(&run.mNode, block.data(), 3000);
    run.settle();
    (*out)["writer.block_taken"] = block;
    (*out)["writer.records_taken"] = run.records();
    // The same block packed for the backup store.
    cQelCenterRecord record;
    std::memcpy(static_cast<void*>(&record), block.data(), sizeof record);
    std::vector<u8> packed(sBackup::kDataSize);
    fill(packed.data(), static_cast<u32>(packed.size()), 10);
    sQelBackup::packRecord(record, packed.data(), kClock);
    (*out)["backup.packed"] = packed;
}

TEST(CenterRecordGolden, TheBlockAndWhatIsReadFromItAreByteForByteAsBefore) {
    Sections now;
    runDataClass(&now);
    runWriter(&now);
    const char* regenerate = getenv("QEL_RECORD_REGENERATE");
    if (regenerate && std::string(regenerate) == "1") {
        std::ofstream f(goldenPath());
        for (const auto& [name, bytes] : now) f << name << ' ' << hex(bytes) << '\n';
        ASSERT_TRUE(f.good()) << goldenPath();
        GTEST_SKIP() << "wrote " << goldenPath();
    }
    std::ifstream f(goldenPath());
    ASSERT_TRUE(f.good()) << "no golden file at " << goldenPath();
    Sections golden;
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string name, text;
        in >> name >> text;
        ASSERT_TRUE(unhex(text, &golden[name])) << "a damaged line in the golden file: " << name;
    }
    ASSERT_EQ(golden.size(), now.size());
    for (const auto& [name, bytes] : now) {
        ASSERT_TRUE(golden.count(name)) << name;
        const std::vector<u8>& want = golden[name];
        ASSERT_EQ(bytes.size(), want.size()) << name;
        u32 wrong = 0;
        for (u32 i = 0; i < bytes.size() && wrong < 8; ++i) {
            if (bytes[i] == want[i]) continue;
            ++wrong;
            const bool block = name.find("block") != std::string::npos || name == "data.center_data";
            ADD_FAILURE() << name << " byte " << i << " (0x" << std::hex << i << std::dec << ")"
                          << (block ? " in " + center_record_fields::fieldAt(i) : std::string()) << ": "
                          << u32{bytes[i]} << ", before " << u32{want[i]};
        }
    }
}

}  // namespace center_record_golden_test
