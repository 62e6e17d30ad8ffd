#pragma once
// Test classes and small layouts shared by the GUI tests.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/gui/cGUIInstance.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIWriter.h"

// An instance with a few settable fields.
// An instance that draws whatever the test hands it.
class cHookInst : public cGUIInstance {
    VX_DTI_DECLARE(cHookInst)

public:
    void update(f32) override {}
    void draw(nGUI::Draw* context) override {
        if (sHook) sHook(context);
    }
    static inline std::function<void(nGUI::Draw*)> sHook;
};

class cTestInst : public cGUIInstance {
    VX_DTI_DECLARE(cTestInst)

public:
    void registerProperties(VxPropertyList* list) override {
        cGUIInstance::registerProperties(list);
        list->addMember<VX_TYPE_U32>(this, "Value", &mValue);
        list->addMember<VX_TYPE_F32>(this, "Alpha", &mAlpha);
        list->addMember<VX_TYPE_COLOR>(this, "Color", &mColor);
        list->addMarker(VX_TYPE_GROUP, "Group");
        list->addMember<VX_TYPE_U32>(this, "Hidden", &mHidden, VxProperty::ATTR_NOGUI);
    }
    void registerEventProperties(VxPropertyList* list) override { list->addEvent<&cTestInst::poke>(this, "Poke"); }
    void registerAssignParams(VxPropertyList* list) override { list->addMember<VX_TYPE_U32>(this, "Value", &mValue); }
    void update(f32 frames) override { mUpdated += frames; }
    bool isAnimationEnd() override { return mEnded; }
    void poke() { ++mPokes; }
    void draw(nGUI::Draw*) override { ++mDraws; }

    u32 mValue = 0;
    f32 mAlpha = 0;
    u32 mColor = 0;
    u32 mHidden = 0;
    f32 mUpdated = 0;
    u32 mPokes = 0;
    u32 mDraws = 0;
    bool mEnded = false;
};

// An abstract class below the instance base and a concrete one below it.
class cTestAbstractInst : public cGUIInstance {
    VX_DTI_DECLARE(cTestAbstractInst)
};
class cTestLeafInst : public cTestAbstractInst {
    VX_DTI_DECLARE(cTestLeafInst)

public:
    void update(f32) override {}
};

// An object class for embedded objects: u32, f32, a color and the id.
class cTestEmbedded : public VxObject {
    VX_DTI_DECLARE(cTestEmbedded)

public:
    void registerProperties(VxPropertyList* list) override {
        VxObject::registerProperties(list);
        list->addMember<VX_TYPE_U32>(this, "mId", &mId);
        list->addMember<VX_TYPE_F32>(this, "Scale", &mScale);
        list->addMember<VX_TYPE_COLOR>(this, "Tint", &mTint);
    }
    u32 mId = 0;
    f32 mScale = 0;
    u32 mTint = 0;
};

// A texture file of the size, every byte 0x80; empty when it cannot be
// written.
std::string grayTextureFile(u32 width, u32 height);
