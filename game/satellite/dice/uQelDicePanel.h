#pragma once
// The marker model of one special square of the dice board's current area.
// The course sets it up and adds it hidden; it loads its model at start-up
// (a missing model ends the program) and faces the square's arrival angle.
// Frame thread only.

#include "engine/model/uModel.h"

class uQelDicePanel : public uModel {
    VX_DTI_DECLARE(uQelDicePanel)

public:
    struct Setup {
        u32 mView;
        s32 mIndex;  // counted from the area's first square
        s32 mKind;
        VxVector4 mPosition;
        f32 mMoveAngle;  // degrees
        f32 mArriveAngle;  // degrees
        const char* mModelPath;
    };
    static constexpr u32 kDrawLayer = 5;

    uQelDicePanel();
    void setup(const Setup& s);
    void startup() override;

    s32 getIndex() const { return mIndex; }
    s32 getKind() const { return mKind; }
    const char* getModelPath() const { return mpModelPath; }
    const VxVector4& getSquarePosition() const { return mSquarePos; }

private:
    u32 mView = 0;
    s32 mIndex = 0;
    s32 mKind = 0;
    VxVector4 mSquarePos{};
    f32 mMoveAngle = 0.0f;
    f32 mArriveAngle = 0.0f;
    const char* mpModelPath = nullptr;
};
