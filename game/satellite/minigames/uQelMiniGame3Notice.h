#pragma once
// Minigame 3's screen notices: the result number of a catch, the running
// Fint total, the chance-up mark over an angler, the die mark over a spot,
// the fisher rank and the giant-Fint notice. A layout that is not loaded
// leaves the notice without a picture (said once on stderr); its timing
// and flags run all the same. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"
#include "game/common/uExtGUICounter.h"

class cGUIInstAnimation;
class cQelMiniGameSound;
class rGUI;

// The result number: a counter display that closes once it has been shown
// for 30 frames and the game asks it to.
class uQelMiniGame3Notice : public cUnit {
    VX_DTI_DECLARE(uQelMiniGame3Notice)

public:
    uQelMiniGame3Notice() = default;
    ~uQelMiniGame3Notice() override;
    void startup() override;
    void move() override;

    void setSound(cQelMiniGameSound* sound) { mpSound = sound; }
    void setStation(s32 station) { mStation = station; }
    void start(s32 kind);
    bool isShownLong() const { return mShownTime >= 30.0f; }
    bool hasDisplay() const { return mDisplay.get() != nullptr; }
    uExtGUIInstantDisp* getDisplay() const;
    // Hidden, shown (until it was shown long enough and a close is asked for),
    // closing; getState() gives the number.
    enum eState : s32 { STATE_HIDDEN = 0, STATE_SHOWN = 1, STATE_CLOSING = 2 };
    s32 getState() const { return mState; }

    s32 mKind = 0;
    s32 mNumber = 0;
    u8 mCloseRequest = 0;

private:
    s32 mState = STATE_HIDDEN;
    f32 mShownTime = 0.0f;
    UnitLink mDisplay;
    rGUI* mpLayout = nullptr;
    cQelMiniGameSound* mpSound = nullptr;
    s32 mStation = 0;
};

// The Fint total of the game.
class uQelMiniGame3NoticeFint : public uExtGUICounterPlus {
    VX_DTI_DECLARE(uQelMiniGame3NoticeFint)

public:
    uQelMiniGame3NoticeFint() = default;
    ~uQelMiniGame3NoticeFint() override;
    void startup() override;
    void add(u32 n);
    void reset() { mTotal = 0; }
    u32 getTotal() const { return mTotal; }

private:
    void showTotal();
    u32 mTotal = 0;
};

// The base of the spot marks and the giant notice: a layout of its own
// with the part "insanm", shown and hidden by the unit's display bit.
class uQelMiniGame3SpotNotice : public uExtGUI {
    VX_DTI_DECLARE(uQelMiniGame3SpotNotice)

public:
    void setup(u32 viewMask, s32 station, s32 spot = 0) {
        mViewMask = viewMask;
        mStation = station;
        mSpot = spot;
    }
    bool isShown() const { return (getFlags() & FLAG_DISPLAY) != 0; }

    ~uQelMiniGame3SpotNotice() override;

protected:
    uQelMiniGame3SpotNotice() = default;
    // Binds the layout, the view, the layer and priority, finds the part
    // and hides the notice.
    void place(const char* path, u32 priority, const f32 (*positions)[2]);
    void playPartSequence(s32 sequence);
    bool isPartSequenceEnded() const;
    // The part's open, stand and close: state 0 hidden (waits for open),
    // 1 opening asked, 2 opening, 3 standing (waits for close; with
    // closeLater the close starts a frame later, in state 4), 5 closing.
    enum LookStep { LOOK_NONE, LOOK_STOOD, LOOK_HIDDEN };
    enum eLookState : s32 {
        LOOK_HIDDEN_STATE = 0,
        LOOK_OPEN_ASKED = 1,
        LOOK_OPENING = 2,
        LOOK_STANDING = 3,
        LOOK_CLOSE_LATER = 4,
        LOOK_CLOSING = 5,
    };
    LookStep stepLook(s32& state, u8& open, u8& close, bool closeLater);

    u32 mViewMask = 0;
    s32 mStation = -1;
    s32 mSpot = 0;
    cGUIInstAnimation* mpPart = nullptr;
};

class uQelMiniGame3NoticeChanceUp : public uQelMiniGame3SpotNotice {
    VX_DTI_DECLARE(uQelMiniGame3NoticeChanceUp)

public:
    uQelMiniGame3NoticeChanceUp() = default;
    ~uQelMiniGame3NoticeChanceUp() override;
    void startup() override;
    void move() override;
    // Shown for 45 frames.
    void start();
    bool isFinished() const { return mFinished != 0; }

    // The four slots' screen positions (x, y, z, w), 72 apart on one line.
    static constexpr f32 sPosition[4][4] = {{372.0f, 288.0f, 0.0f, 0.0f},
                                            {444.0f, 288.0f, 0.0f, 0.0f},
                                            {516.0f, 288.0f, 0.0f, 0.0f},
                                            {588.0f, 288.0f, 0.0f, 0.0f}};

private:
    s32 mIdle = 1;
    f32 mTimer = 0.0f;
    u8 mFinished = 1;
};

class uQelMiniGame3NoticeDice : public uQelMiniGame3SpotNotice {
    VX_DTI_DECLARE(uQelMiniGame3NoticeDice)

public:
    uQelMiniGame3NoticeDice() = default;
    ~uQelMiniGame3NoticeDice() override;
    void startup() override;
    void move() override;
    // A close asked for before the start is dropped.
    void start() {
        mStart = 1;
        mCloseRequest = 0;
    }
    void close() { mCloseRequest = 1; }
    bool isStanding() const { return mShown != 0; }
    s32 getState() const { return mState; }

private:
    s32 mState = LOOK_HIDDEN_STATE;
    u8 mStart = 0;
    u8 mShown = 0;
    u8 mCloseRequest = 0;
};

class uQelMiniGame3NoticeFisherRank : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelMiniGame3NoticeFisherRank)

public:
    // The rank's look by the Fint of the catch.
    static s32 rankItem(s32 count);

    uQelMiniGame3NoticeFisherRank() = default;
    ~uQelMiniGame3NoticeFisherRank() override;
    void setup(u32 viewMask, s32 station, s32 count) {
        mViewMask = viewMask;
        mStation = station;
        mCount = count;
    }
    void startup() override;
    void move() override;
    void requestClose() { mCloseRequest = 1; }
    bool isDone() const { return mDone != 0; }

private:
    enum eState : s32 { STATE_OPEN = 0, STATE_OPENING = 1, STATE_SHOWN = 2, STATE_CLOSING = 3, STATE_DONE = 4 };
    u32 mViewMask = 0;
    s32 mStation = -1;
    s32 mCount = 0;
    s32 mState = STATE_OPEN;
    u8 mCloseRequest = 0;
    u8 mDone = 0;
};

class uQelMiniGame3NoticeGiantFint : public uQelMiniGame3SpotNotice {
    VX_DTI_DECLARE(uQelMiniGame3NoticeGiantFint)

public:
    uQelMiniGame3NoticeGiantFint() = default;
    ~uQelMiniGame3NoticeGiantFint() override;
    void startup() override;
    void move() override;
    // Opens a closed notice or closes an open one; anything else is ignored.
    void request(bool open);
    bool isClosed() const { return mClosed != 0; }
    bool isStable() const { return mStable != 0; }
    s32 getState() const { return mState; }

private:
    s32 mState = LOOK_HIDDEN_STATE;
    u8 mClosed = 1;
    u8 mRequest = 0;
    u8 mStable = 0;
};
