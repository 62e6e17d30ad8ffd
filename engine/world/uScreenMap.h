#pragma once
// The screen map: a scene unit that holds the engine's temporary scene
// render target ("system\filter\KvTempSceneTexture") loaded, so the
// screen-space passes that share it through the resource cache find it in
// memory. It neither moves nor draws; its pass and priority are carried for
// the scene files and tools that place it. Frame thread.

#include "engine/scene/cUnit.h"

class cResource;

class uScreenMap : public cUnit {
    VX_DTI_DECLARE(uScreenMap)

public:
    static constexpr const char* kPath = "system\\filter\\KvTempSceneTexture";

    uScreenMap();
    ~uScreenMap() override;

    void registerProperties(VxPropertyList* list) override;

    u16 mPass = 0;
    s32 mPriority = 0;
    cResource* mpScreenMap = nullptr;
};
