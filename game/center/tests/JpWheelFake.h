#pragma once
// A jackpot wheel for tests: every ball asked for is launched and lands at
// once. Pockets come from a script; when the script is empty, a ball lights
// the lowest pocket still dark while more than `mKeepLeft` are dark, else it
// lands in an already lit pocket. With `mHoldLaunch` the wheel keeps the
// last game's results and takes no launch until `startGame`, where its board
// begins a new game and counts its results from none again; the balls then
// land with `land`.

#include <deque>
#include <vector>

#include "game/center/modes/cQelJpCenter.h"

namespace jp_test {

class JpWheelFake : public cQelJpCenter::Devices {
public:
    explicit JpWheelFake(const cQelJpCenter* mode = nullptr) : mpMode(mode) {}

    u32 getLaunchedCount() const override { return static_cast<u32>(mResults.size()); }
    u32 getBallsInPockets() const override { return static_cast<u32>(mResults.size()); }
    s32 getPocketAt(u32 i) const override { return i < mResults.size() ? mResults[i] : -1; }
    void launchUpTo(s32 n) override {
        if (n > mTarget) mTarget = n;
        if (mHoldLaunch) return;
        while (static_cast<s32>(mResults.size()) < n) mResults.push_back(nextPocket());
    }
    void startGame() {
        mHoldLaunch = false;
        mResults.clear();
    }
    // The balls asked for so far land.
    void land() { launchUpTo(mTarget); }
    void setSync(bool) override {}
    void stirNow() override {}
    void requestStopSequence() override { ++mStops; }
    bool isKurunArrived() const override { return true; }
    bool isKurunReady() const override { return true; }
    void luckyStart() override { mLuckyDone = false; }
    void luckyStop() override {}
    bool isLuckyDone() const override { return mLuckyDone; }
    bool isLuckyBusy() const override { return false; }
    bool luckyHasValue() const override { return mLuckyDone; }
    void setLamp(s32 pattern, s32 p1, s32 p2, s32 p3) override { mLamps.push_back({pattern, p1, p2, p3}); }

    s32 nextPocket() {
        if (!mScript.empty()) {
            const s32 p = mScript.front();
            mScript.pop_front();
            return p;
        }
        if (!mpMode) return 0;
        u8 lit[18];
        for (u32 i = 0; i < 18; ++i) lit[i] = mpMode->mLit[i];
        for (s32 p : mResults)
            if (p >= 0 && p < 18) lit[p] = 1;
        s32 dark = 0;
        for (u8 l : lit) dark += l == 0;
        for (s32 p = 0; p < 18; ++p)
            if ((dark > mKeepLeft) == (lit[p] == 0)) return p;
        return 0;
    }

    struct Lamp {
        s32 pattern, p1, p2, p3;
    };
    const cQelJpCenter* mpMode;
    std::deque<s32> mScript;
    std::vector<s32> mResults;
    std::vector<Lamp> mLamps;
    s32 mKeepLeft = 0;
    s32 mTarget = 0;
    bool mHoldLaunch = false;
    s32 mStops = 0;
    bool mLuckyDone = true;
};

}  // namespace jp_test
