#pragma once
// Four parts of a layout played in step, with one row of items, and no
// state of its own: the owner plays sequences and tests their end. Unlike
// the other widgets it keeps the engine unit's play switch.
//
// Frame thread only.

#include "game/common/uExtGUI.h"

class uQelGUIMultiDisp : public uExtGUI {
    VX_DTI_DECLARE(uQelGUIMultiDisp)

public:
    static constexpr u32 kParts = 4;

    uQelGUIMultiDisp() = default;
    void setPlay(u32 value) override { uGUI::setPlay(value); }
    void setResource(rGUI* layout) override;

    void setParts(const char* name0, const char* name1 = nullptr, const char* name2 = nullptr,
                  const char* name3 = nullptr);
    void playSequence(s32 sequence, bool restart);
    void setItemSequenceInParts(const char* name, s32 value);
    void setSubSequence(s32 value);
    // Every assigned part runs and has ended.
    bool isAnimationEnd();
    cGUIInstAnimation* getPart(u32 i) const { return i < kParts ? mpParts[i] : nullptr; }
    cGUIObjChildAnimationRoot* getItemA(u32 i) const { return i < kParts ? mpItemsA[i] : nullptr; }

private:
    void clearParts();

    cGUIInstAnimation* mpParts[kParts] = {};
    cGUIObjChildAnimationRoot* mpItemsA[kParts] = {};
    cGUIObjChildAnimationRoot* mpItemsB[kParts] = {};  // filled by no operation
    s32 mItemValueA = 1;
    s32 mItemValueB = 1;
};
