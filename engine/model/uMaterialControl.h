#pragma once
// A unit that drives the materials of one target model from outside: up to
// 32 controllers each play one named material animation at a given frame in
// one animation slot of the target's materials (all of them, or those whose
// material ID equals the controller's), and expose the materials' base-map
// factor and UV transforms as properties for tools and game code.
//
// The unit holds no reference on its target and drops it once the target is
// neither new nor active. It runs in the move pass on the frame thread, like
// the material setters it calls.

#include "engine/core/VxString.h"
#include "engine/scene/cUnit.h"

class uBaseModel;
namespace nDraw {
class Material;
}

class uMaterialControl : public cUnit {
    VX_DTI_DECLARE(uMaterialControl)

public:
    static constexpr u32 kControllerNum = 32;
    // The material parameter block that holds the UV transforms.
    static constexpr u32 kUVBlockId = 0x6C8011FCu;

    // A (u, v) pair as the float2 properties exchange it.
    struct UV {
        f32 u;
        f32 v;
    };

    class Controller : public VxObject {
        VX_DTI_DECLARE(Controller)

    public:
        Controller() = default;
        ~Controller() override = default;
        Controller(const Controller&) = delete;
        Controller& operator=(const Controller&) = delete;

        void registerProperties(VxPropertyList* list) override;

        // Plays mAnimation in slot mSlot of every matching material at mFrame.
        void update();
        // Whether the controller addresses a material.
        bool matches(const nDraw::Material* material) const;

        VxVector4 getBaseMapFactor() const;
        void setBaseMapFactor(const VxVector4& v);
        UV getBaseUVOffset() const;
        void setBaseUVOffset(const UV& v);
        UV getBaseUVScale() const;
        void setBaseUVScale(const UV& v);
        // The offsets of the second and third UV transform of the block.
        UV getUVOffset1() const { return getBlockOffset(kOffset1U, kOffset1V); }
        void setUVOffset1(const UV& v) { setBlockOffset(kOffset1U, kOffset1V, v); }
        UV getUVOffset2() const { return getBlockOffset(kOffset2U, kOffset2V); }
        void setUVOffset2(const UV& v) { setBlockOffset(kOffset2U, kOffset2V, v); }
        u32 getSlot() const { return mSlot; }
        void setSlot(u32 slot) { mSlot = slot; }
        f32 getFrame() const { return mFrame; }
        void setFrame(f32 frame) { mFrame = frame; }

        uMaterialControl* mpOwner = nullptr;
        s32 mControlID = -1;
        VxString mAnimation;
        f32 mFrame = 0.0f;
        u32 mSlot = 0;

    private:
        static constexpr u32 kOffset1U = 76, kOffset1V = 92, kOffset2U = 108, kOffset2V = 124;
        uBaseModel* target() const;
        UV getBlockOffset(u32 uByte, u32 vByte) const;
        void setBlockOffset(u32 uByte, u32 vByte, const UV& v);
    };

    uMaterialControl();
    ~uMaterialControl() override = default;
    uMaterialControl(const uMaterialControl&) = delete;
    uMaterialControl& operator=(const uMaterialControl&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void move() override;

    Controller* getControllers() { return mController; }
    uBaseModel* getTarget() const { return mpTarget; }
    void setTarget(uBaseModel* target) { mpTarget = target; }
    bool getControlAllSlot() const { return mControlAllSlot; }
    // Turning it off gives every material of the target its automatic
    // animations back.
    void setControlAllSlot(bool on);

    uBaseModel* mpTarget = nullptr;
    bool mControlAllSlot = true;
    Controller mController[kControllerNum];

private:
    VxObject* getTargetProperty() const;
    void setTargetProperty(VxObject* target);
    VxObject* getControllerProperty(u32 n) { return n < kControllerNum ? &mController[n] : nullptr; }
    u32 getControllerCount() const { return kControllerNum; }
};
