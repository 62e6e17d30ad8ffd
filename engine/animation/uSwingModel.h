#pragma once
// Models whose vertices sway in the scene's wind in their vertex shaders:
// uSwingModel (a static model) and uSwingJointModel (an animated, jointed
// one). Each carries a cSwingModel with the sway settings and data; they
// move like their base classes and change only the draw: per primitive,
// the sway data of its mesh is bound and the winds near it are written.
// Without sway data they draw as their bases do. Threads as their bases:
// the draw runs on a drawing thread and touches only its draw context.

#include "engine/animation/cSwingModel.h"
#include "engine/model/uModel.h"

struct SwingDraw;

class uSwingModel : public uBaseModel {
    VX_DTI_DECLARE(uSwingModel)

public:
    uSwingModel() = default;
    ~uSwingModel() override = default;
    uSwingModel(const uSwingModel&) = delete;
    uSwingModel& operator=(const uSwingModel&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void draw(cDraw* context) override;
    void setupDraw(cDraw* context) override;
    void drawPrimitives(cDraw* context, rModel* model, nDraw::Material* const* materials, const VxVector4& sortPosition,
                        s32 cullMask, s32 shadowCull) override;

    cSwingModel mSwing;

private:
    friend struct SwingDraw;
};

class uSwingJointModel : public uModel {
    VX_DTI_DECLARE(uSwingJointModel)

public:
    uSwingJointModel() = default;
    ~uSwingJointModel() override = default;
    uSwingJointModel(const uSwingJointModel&) = delete;
    uSwingJointModel& operator=(const uSwingJointModel&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void draw(cDraw* context) override;
    void setupDraw(cDraw* context) override;
    void drawPrimitives(cDraw* context, rModel* model, nDraw::Material* const* materials, const VxVector4& sortPosition,
                        s32 cullMask, s32 shadowCull) override;

    // The block that maps a model position p to (p - m) / S and back:
    // (1/S, -m/S, S, m), m the model box's minimum corner and S its largest
    // extent (1 and 0 without a box).
    static void getRangeBlock(const rModel* model, f32 out[8]);

    cSwingModel mSwing;

private:
    friend struct SwingDraw;
};
