#pragma once
// The clear parade of a won sea battle: four clear ships and a row of sea
// creatures come onto the center display at fixed frames after the parade
// was made, and a looping fireworks timeline closes it. The units are made
// by the mode's scene; the parade holds them and kills them when it is
// deleted. Frame thread only.

#include "engine/core/VxObject.h"
#include "engine/scene/UnitLink.h"
#include "game/center/modes/cQelEmergencyCenter.h"

class cQelEmergencyCenterClear : public VxObject {
    VX_DTI_DECLARE(cQelEmergencyCenterClear)

public:
    // What a parade entry makes.
    enum Kind : s32 {
        KIND_SALVAGE_SHIP = 0,
        KIND_MURK_SHIP,
        KIND_WHITE_SHIP,
        KIND_SUBMARINE_SHIP,
        KIND_VARN,
        KIND_PELVO,
        KIND_FINT,
        KIND_FIREWORKS,
    };
    struct Entry {
        u32 frame;
        s32 kind;
        f32 radius;  // the circle of a creature; 0 for the others
    };
    static constexpr u32 kEntries = 14;
    static constexpr u32 kLastFrame = 1800;
    static const Entry kSchedule[kEntries];

    explicit cQelEmergencyCenterClear(cQelEmergencyCenter::Scene* scene = nullptr) : mpScene(scene) {}
    ~cQelEmergencyCenterClear() override;

    void setPlacement(s32 layer, u64 groups) {
        mLayer = layer;
        mGroups = groups;
    }
    void update();

    u64 mGroups = 0;
    s32 mLayer = 0;
    u32 mFrame = 0;
    // One link per schedule entry, in schedule order.
    UnitLink mUnit[kEntries];

private:
    cQelEmergencyCenter::Scene* mpScene;
};
