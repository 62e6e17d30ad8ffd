#pragma once
// A coin of the desert pitfall: the pile on a tile, or one of the coins
// that fall onto it. It shows the coin model and carries a sparkle effect
// (from the effect list the game gives) that shows and hides with it. A
// falling coin plays the fall motion from a start frame; its fall has ended
// when the motion has (at once without a motion list). Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/common/uQelModel.h"

class rEffectList;

class uQelMinigame4Coin : public uQelModel {
    VX_DTI_DECLARE(uQelMinigame4Coin)

public:
    static constexpr const char* kModelPath = "chr\\obj\\coin\\mod\\coin";
    static constexpr const char* kMotionPath = "st\\mini\\mini4\\mot\\coin\\coin";
    static constexpr u32 kFallMotion = 0;
    static constexpr u32 kPileMotion = 1;

    uQelMinigame4Coin() = default;
    ~uQelMinigame4Coin() override;
    void kill() override;

    // Before start-up: the effect list of the sparkle (may be null).
    void setEffectList(rEffectList* list);
    void startup() override;

    // The coin and its effect shown or hidden.
    void setVisible(bool on);
    bool isVisible() const;
    // The fall from a frame (blend 0, speed 1).
    void playFall(f32 frame);
    bool hasMotion() const { return mMotionPlaying; }
    bool isFallEnd();
    f32 getFallFrame();
    cUnit* getEffect() const { return mEffect.get(); }

private:
    rEffectList* mpEffectList = nullptr;
    UnitLink mEffect;
    bool mMotionPlaying = false;
};
