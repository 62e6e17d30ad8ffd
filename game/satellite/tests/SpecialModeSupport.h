#pragma once
// A seat of its own for the station-mode tests: the four link blocks in
// their initial state and the seat data over them, with setters for the
// center's common-block bytes the modes read.

#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/scene/sUnit.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/cQelSeatServices.h"
#include "game/satellite/flow/sQelSystem.h"
#include "game/satellite/seat/cQelGameBaseSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "testing/WidgetLayout.h"

struct SpecialSeat {
    explicit SpecialSeat(u32 station = 0) {
        qelLink::initSettingsBlock(settings);
        qelLink::resetCommonBlock(common);
        qelLink::initStationWord(word);
        qelLink::resetStationBlock(block);
        block[0] = static_cast<u8>(station);
        data = new cQelDataSatellite(station, settings, common, word, block);
    }
    ~SpecialSeat() { delete data; }
    SpecialSeat(const SpecialSeat&) = delete;
    SpecialSeat& operator=(const SpecialSeat&) = delete;

    void setCommonFlag(u32 bit, bool on) {
        u16 f = static_cast<u16>(common[qelLink::com::kFlags] | common[qelLink::com::kFlags + 1] << 8);
        f = static_cast<u16>(on ? (f | (1u << bit)) : (f & ~(1u << bit)));
        common[qelLink::com::kFlags] = static_cast<u8>(f);
        common[qelLink::com::kFlags + 1] = static_cast<u8>(f >> 8);
    }
    // Boss defeated (boss battle) or event succeeded (emergency).
    void setFlagB(bool on) { setCommonFlag(3, on); }
    void setBossHp(u8 hp) { common[qelLink::com::kFlagA] = hp; }
    // count0 high nibble of byte 30, count1 low nibble, count2 low and
    // count3 high nibble of byte 31.
    void setCounts(u32 c0, u32 c1, u32 c2, u32 c3) {
        common[qelLink::com::kCounts] = static_cast<u8>((c0 & 15) << 4 | (c1 & 15));
        common[qelLink::com::kCounts + 1] = static_cast<u8>((c3 & 15) << 4 | (c2 & 15));
    }
    void setCountdown(u8 v) { common[qelLink::com::kCenterByteA] = v; }
    void setSecondsLeft(u8 v) { common[qelLink::com::kCenterByteB] = v; }
    void setCredit(u32 credit) { qelLink::wr32(block, qelLink::blk::kCredit, credit); }

    u8 settings[sQelSystem::kSettingsSize] = {};
    u8 common[sQelSystem::kCommonSize] = {};
    u8 word[sQelSystem::kWordSize] = {};
    u8 block[sQelSystem::kBlockSize] = {};
    cQelDataSatellite* data = nullptr;
};

// Catches the last-game messages the seats send (their types, in order)
// while installed as the seat services.
struct SpecialMessages : cQelSeatServices {
    void addLastGameLog(u32, const u8* m) override { types.push_back(m[0] & 15u); }
    void install() {
        types.clear();
        cQelSeatServices::install(this);
    }
    static void uninstall() { cQelSeatServices::install(nullptr); }
    std::vector<u32> types;
};

// Ends and deletes a mode as its control does.
template <class T>
void destroyMode(T*& mode) {
    cQelGameBaseSatellite* base = mode;
    cQelGameBaseSatellite::destroy(base);
    mode = nullptr;
}

// The GUI system and a resource tree that serves one test layout under
// each path, for a test suite.
struct SpecialLayouts {
    static void setUp(std::initializer_list<const char*> paths, const widget_test::LayoutDesc& desc) {
        sGui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
        sResources = new widget_test::Resources();
        for (const char* path : paths) sResources->put(path, desc);
    }
    static void tearDown() {
        delete sResources;
        delete sGui;
        sResources = nullptr;
        sGui = nullptr;
    }
    static inline sGUI* sGui = nullptr;
    static inline widget_test::Resources* sResources = nullptr;
};

// Frames of a mode as the game runs them: the mode's step, then the unit
// passes.
template <class T>
void runFrames(T* mode, sUnit& units, u32 n = 1) {
    for (u32 i = 0; i < n; ++i) {
        if (mode) mode->update();
        units.update();
        units.updatePassB();
    }
}
