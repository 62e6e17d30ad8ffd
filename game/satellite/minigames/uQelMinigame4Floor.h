#pragma once
// A floor tile of the desert pitfall: a scheduler that plays the tile's
// timeline (which makes the tile's model), with the tile's state (standing,
// falling, pit), its medals and dice, its light and an effect attached to
// its model. The game keeps the state in step with its board; the tile
// shows it: the lit variation through part 1 of the model (part 2 the unlit
// one) and the fall through the model's height. Without a timeline there is
// no model, and the tile is only its state. Frame thread only.

#include "engine/gui/uScheduler.h"
#include "engine/math/VxVector.h"

class uBaseModel;

class uQelMinigame4Floor : public uScheduler {
    VX_DTI_DECLARE(uQelMinigame4Floor)

public:
    enum FloorState : s32 { STANDING = 0, FALLING = 1, PIT = 2 };

    uQelMinigame4Floor() = default;
    ~uQelMinigame4Floor() override;
    void kill() override;

    void setHome(const VxVector4& position);
    const VxVector4& getHome() const { return mHome; }
    // Standing, unlit, no effect, the model back at home.
    void reset();
    void setLit(bool on);
    bool isLit() const { return mLit != 0; }
    // The new effect replaces the old one and follows the tile's model.
    void attachEffect(cUnit* effect);
    void removeEffect();
    cUnit* getEffect() const { return mEffect.get(); }
    // Standing, lit and holding medals or dice.
    bool hasPrize() const { return mFloorState == STANDING && mLit != 0 && (mMedals != 0 || mDice != 0); }
    // Moves the tile's model (found on first use).
    void setModelPosition(const VxVector4& position);
    uBaseModel* getModel();

    s32 mFloorState = STANDING;
    s32 mDice = 0;
    u32 mMedals = 0;

private:
    void applyLit();

    UnitLink mModel;
    UnitLink mEffect;
    bool mModelSearched = false;
    VxVector4 mHome{0.0f, 0.0f, 0.0f, 0.0f};
    u8 mLit = 0;
};
