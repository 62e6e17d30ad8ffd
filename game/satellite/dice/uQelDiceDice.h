#pragma once
// The die the piece throws. It floats above the square spinning until the
// piece hits it, shows its result, and then turns into an on-screen counter
// of the squares still to go, placed over the piece. A die that carries a
// move into a new stage starts as that counter alone. What it loads, plays
// and creates goes through protected operations that a test can steer.
// Frame thread only.

#include "engine/model/uModel.h"
#include "engine/scene/UnitLink.h"

class cQelSoundDicegame;
class uExtGUICounter;

class uQelDiceDice : public uModel {
    VX_DTI_DECLARE(uQelDiceDice)

public:
    enum eKind : s32 { KIND_D6 = 0, KIND_D456 = 1, KIND_D10 = 2, KIND_D3 = 3 };
    static constexpr u32 kCounterLine = 13;
    static constexpr u32 kEffectLine = 14;
    static constexpr u32 kLoopSound = 0x3002;
    static constexpr u32 kResultSound = 0x3004;
    static constexpr u32 kCountSound = 0x3008;
    static constexpr const char* kCounterLayout = "st\\sugo\\gui\\cha_cnt";

    struct Setup {
        u32 mView;
        s32 mStation;
        s32 mValue;
        s32 mKind;
        VxVector4 mPosition;
        s32 mCount;
        bool mCounterOnly;
        cQelSoundDicegame* mpSound;
    };

    uQelDiceDice() = default;
    // Kills the counter and the effect.
    ~uQelDiceDice() override;

    void setup(const Setup& s);
    void startup() override;
    void move() override;

    void hit() { mHit = 1; }
    void goOn() { mGoOn = 1; }
    bool isResultShown() const { return mResultShown != 0; }
    bool isFinished() const { return mFinished != 0; }
    void setCount(s32 n) { mCount = n; }
    void setExtra(s32 n) { mExtra = n; }
    void setVisible(bool on);
    void setCounterVisible(bool on);
    void setCounterAnchor(const VxVector4& p) { mAnchor = p; }
    void setPosition(const VxVector4& p) { mDicePos = p; }
    void setRotation(f32 radians) { mRotation = radians; }
    void setViewMatrix(const VxMatrix& m) { mViewMatrix = m; }
    void setProjectionMatrix(const VxMatrix& m) { mProjection = m; }

    s32 getState() const { return mState; }
    s32 getCount() const { return mCount; }
    s32 getExtra() const { return mExtra; }
    // The number the counter shows.
    s32 getShownCount() const { return mCount + mExtra; }
    uExtGUICounter* getCounter() const;

    // Motion of the kind: 0 throw, 1 spin, value + 1 the result.
    static u32 motionOf(s32 kind, s32 entry);
    // Part mask bits of the kind.
    static u32 partMaskOf(s32 kind);
    // Screen point of a world point for a viewport of w x h.
    static void project(const VxVector4& p, const VxMatrix& view, const VxMatrix& projection, f32 w, f32 h, f32* x,
                        f32* y);

protected:
    virtual void loadModel(s32 kind);
    virtual void playMotion(u32 motion);
    virtual bool isMotionOver();
    virtual void playSound(u32 id);
    virtual void stopSound(u32 id);
    virtual cUnit* createEffect(const char* path, const VxVector4& position);
    virtual uExtGUICounter* createCounter();
    // The size of the seat's view the counter is placed in.
    virtual void getViewportSize(f32* w, f32* h);
    // The count shown, told to the seat.
    virtual void tellSeat(s32 shown, bool onScreen);

private:
    void stepCounter();

    u32 mView = 0;
    s32 mStation = 0;
    s32 mValue = 1;
    s32 mKind = KIND_D6;
    VxVector4 mDicePos{};
    VxVector4 mAnchor{};
    s32 mCount = 0;
    s32 mLastCount = 0;
    s32 mExtra = 0;
    f32 mRotation = 0.0f;
    s32 mState = 0;
    u8 mShown = 0;
    u8 mHit = 0;
    u8 mResultShown = 0;
    u8 mGoOn = 0;
    u8 mFinished = 0;
    u8 mCounterOnly = 0;
    f32 mTimer = 0.0f;
    VxMatrix mViewMatrix = vxIdentity();
    VxMatrix mProjection = vxIdentity();
    UnitLink mCounter;
    UnitLink mEffect;
    cQelSoundDicegame* mpSound = nullptr;
};
