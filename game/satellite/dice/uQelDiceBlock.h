#pragma once
// A block hovering above a lucky square of the dice board, and the medal
// that pops out of it when the piece hits it. A block is hit once: it
// hides, plays its hit effect and lets its medal jump; when the medal has
// landed a notice shows the medals won, and only once that notice has
// closed are the medals booked to the seat. The piece and the course poll
// isFinished. What the block creates (effect, medal, notice) and books goes
// through protected operations that a test can steer. Frame thread only.

#include "engine/model/uModel.h"
#include "engine/scene/UnitLink.h"

class cQelSoundDicegame;

class uQelDiceBlockMedal : public uModel {
    VX_DTI_DECLARE(uQelDiceBlockMedal)

public:
    static constexpr u32 kJumpMotion = 6;
    static constexpr u32 kLandSound = 0x303e;

    void setup(u32 view, const VxVector4& position, f32 rotation, cQelSoundDicegame* sound);
    void startup() override;
    void move() override;
    bool isDone() const { return mDone != 0; }

protected:
    // The jump motion has played to its end.
    virtual bool isJumpOver();
    virtual void playSound(u32 id);

private:
    s32 mState = 0;
    u32 mView = 0;
    VxVector4 mMedalPos{};
    f32 mRotation = 0.0f;
    u8 mDone = 0;
    cQelSoundDicegame* mpSound = nullptr;
};

class uQelDiceBlock : public uModel {
    VX_DTI_DECLARE(uQelDiceBlock)

public:
    static constexpr f32 kModelHeight = 28.0f;
    static constexpr u32 kEffectLine = 14;
    static constexpr u32 kMedalLine = 13;
    static constexpr u32 kNoticeLine = 9;

    uQelDiceBlock() = default;
    // Kills the effect, the medal and the notice that are still there.
    ~uQelDiceBlock() override;

    void setup(u32 view, s32 station, const VxVector4& position, f32 moveAngle, f32 arriveAngle,
               cQelSoundDicegame* sound);
    void startup() override;
    void move() override;

    // Starts the hit sequence once; the block kind is not used.
    void hit(s32 blockKind, s32 medals);
    bool isHit() const { return mHit != 0; }
    bool isFinished() const { return mFinished != 0; }
    s32 getState() const { return mState; }
    u32 getMedals() const { return mMedals; }
    const VxVector4& getModelPosition() const { return mModelPos; }
    // Kills what the block created (the course does this before killing
    // the block).
    void killChildren();

protected:
    virtual cUnit* createEffect(const char* path, const VxVector4& position, f32 rotation);
    virtual uQelDiceBlockMedal* createMedal();
    virtual cUnit* createNotice();
    virtual bool isNoticeFinished(cUnit* notice);
    // Books the medals to the seat.
    virtual void bookMedals(u32 medals);

private:
    s32 mState = 0;
    u32 mView = 0;
    s32 mStation = 0;
    VxVector4 mSquarePos{};
    VxVector4 mModelPos{};
    f32 mMoveAngle = 0.0f;
    f32 mArriveAngle = 0.0f;
    u8 mHit = 0;
    u8 mFinished = 0;
    // Medals of the hit: the command word carries them in one byte, read
    // unsigned.
    u32 mMedals = 0;
    UnitLink mEffect;
    UnitLink mMedal;
    UnitLink mNotice;
    cQelSoundDicegame* mpSound = nullptr;
};
