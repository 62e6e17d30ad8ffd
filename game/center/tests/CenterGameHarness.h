#pragma once
// Test support for the center's game controls: the link blocks with six
// stations that answer every command as a satellite does, a wheel and
// lucky device the test scripts, and a roulette without its resources.

#include <deque>
#include <vector>

#include "game/center/roulette/cQelRoulette.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/stage/cQelCenterGameServices.h"
#include "game/center/state/cQelDataCenter.h"

namespace center_game_test {

struct Blocks {
    alignas(8) u8 center[cQelDataCenter::kCenterDataSize] = {};
    u8 common[44] = {};
    u8 blocks[6 * 152] = {};
    u8 words[6 * 8] = {};
    cQelDataCenter data{center, common, blocks, words};
    // The center data block, through the record's fields.
    cQelCenterRecord& record() { return *reinterpret_cast<cQelCenterRecord*>(center); }

    Blocks() {
        for (u32 s = 0; s < 6; ++s) {
            blocks[152 * s] = static_cast<u8>(s);
            setLinkFlags(s, 1);
        }
    }
    void setLinkFlags(u32 s, u16 f) {
        blocks[152 * s + 4] = static_cast<u8>(f);
        blocks[152 * s + 5] = static_cast<u8>(f >> 8);
    }
    // Block value 0x44 of a station (its amount of the results).
    void setLong44(u32 s, u32 v) {
        for (u32 i = 0; i < 4; ++i) blocks[152 * s + 0x44 + i] = static_cast<u8>(v >> (8 * i));
    }
    u8 phase(u32 s) const { return blocks[152 * s + 2]; }
    u8 ballCount(u32 s) const { return blocks[152 * s + 3]; }
};

// Six satellites: each frame every station answers the command byte the
// center wrote for it (0x01-0x0B with the same code, from 0x0C on with the
// code minus 1) and counts the balls it is told to play.
struct Stations {
    Blocks& b;
    u8 last[6] = {};
    bool answer = true;
    explicit Stations(Blocks& blocks) : b(blocks) {}
    void step() {
        for (u32 s = 0; s < 6; ++s) {
            const u8 c = b.common[2 + s];
            if (c == 0x01) b.blocks[152 * s + 3] = 0;
            if (c == 0x0B && last[s] != 0x0B) ++b.blocks[152 * s + 3];
            last[s] = c;
            if (answer) b.blocks[152 * s + 2] = c <= 0x0B ? c : static_cast<u8>(c - 1);
        }
    }
};

// A wheel that arrives at once in the next scripted pocket.
class ScriptedDevices : public cQelCenterGameServices {
public:
    ScriptedDevices() { mPrevious = install(this); }
    ~ScriptedDevices() override { install(mPrevious); }
    bool isWheelReady() override { return true; }
    bool isWheelArrived() override { return mMove > 0; }
    bool isWheelIdle() override { return true; }
    void moveWheelTo(u32 move) override {
        mMove = move;
        if (mPockets.empty()) {
            mPocketOf.push_back(0);
        } else {
            mPocketOf.push_back(mPockets.front());
            mPockets.pop_front();
        }
    }
    u32 getWheelMoveCount() override { return mMove; }
    s32 pocketOfMove(u32) override { return mPocketOf.empty() ? -1 : mPocketOf.back(); }
    void setWheelHold(bool) override {}
    void moveWheelHome() override {}
    void startWheelFreeRun() override {}
    void armWheelRequest() override {}
    void calibrateWheel() override { ++mCalibrations; }
    f32 getWheelAngle() override { return 0.0f; }
    void startLucky() override { ++mLuckyStarts; }
    void stopLucky() override {}
    bool isLuckyDone() override { return true; }
    bool isLuckyBusy() override { return false; }
    void setLedPattern(s32 p) override { mLed.push_back(p); }
    void setBoardModeFlag(bool on) override { mBoardMode = on; }
    bool getNormalPocketKinds(s32 out[kPockets]) override {
        for (u32 i = 0; i < kPockets; ++i) out[i] = static_cast<s32>(i % 4);
        return true;
    }
    bool getLucky2PocketKinds(s32 out[kPockets]) override { return getNormalPocketKinds(out); }
    bool getProductionPocketKinds(s32*) override { return false; }
    bool getChasePocketKinds(const s32*, s32*) override { return false; }
    s32 drawStage() override { return 1; }
    s32 drawLivenUpEvent() override { return 0; }
    s32 drawChaseBall() override { return 0; }
    s32 drawProduction() override { return -1; }
    s32 getProductionCount() override { return 0; }
    void getBossCounts(s32 out[4]) override {
        for (u32 i = 0; i < 4; ++i) out[i] = 1;
    }
    bool drawEmergency(const bool*) override { return mEmergency; }
    bool drawLuckyDevice(u32) override { return mLuckyDevice; }
    s32 drawLuckyKind() override { return 1; }
    s32 getConsolationAmount(s32, s32 amount, s32) override { return amount / 10; }

    std::deque<s32> mPockets;
    std::vector<s32> mPocketOf;
    std::vector<s32> mLed;
    u32 mMove = 0;
    int mCalibrations = 0;
    int mLuckyStarts = 0;
    bool mBoardMode = false;
    bool mEmergency = false;
    bool mLuckyDevice = false;

private:
    cQelCenterGameServices* mPrevious = nullptr;
};

// The roulette without its models and timelines.
class BareRoulette : public cQelRoulette {
public:
    explicit BareRoulette(cQelDataCenter* data) : cQelRoulette(data) {}
    bool init() override { return true; }
};

// The game control's roulette factory for BareRoulette.
inline cQelRoulette* makeBareRoulette(cQelDataCenter* data) { return new BareRoulette(data); }

// Every sound played out at once, so that what waits for an event's voice
// or sound goes on (the null device's voices never end).
class QuietSound : public cQelSoundCenter {
public:
    void playSe(s32) override {}
    void playEventSe(s32) override {}
    void playVoice(s32) override {}
    void playEventVoice(s32) override {}
    bool isVoiceDone(s32) const override { return true; }
    bool isEventVoiceDone(s32) const override { return true; }
    bool isEventSeDone(s32) const override { return true; }
    void playBgm(s32) override {}
    void stopBgm(s32) override {}
    void setBankSet(s32) override {}
};

}  // namespace center_game_test
