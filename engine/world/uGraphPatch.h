#pragma once
// A unit that runs a graph patch in the scene: every frame it advances the
// patch's output component by the frame's time step (in sixtieths of a
// second) and lets it draw into a chosen render-target set at a chosen sort
// position. The patch is the resource "test", bound once at creation. Move
// on the frame thread; draw on a recording thread.

#include "engine/scene/cUnit.h"

class rGraphPatch;
namespace nGraphComponent {
class Base;
}

class uGraphPatch : public cUnit {
    VX_DTI_DECLARE(uGraphPatch)

public:
    static constexpr const char* kPatchPath = "test";

    // Takes the patch "test" from the resource system, loaded at once (none
    // when there is no such patch or no resource system).
    uGraphPatch();
    ~uGraphPatch() override;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void draw(cDraw* draw) override;

    // The patch's output component (its root), or null.
    nGraphComponent::Base* getOutput() const;
    // The elapsed time of this frame in sixtieths of a second (the main
    // system's time step in frames x 60 / its frame rate; 1 without one).
    static f32 frameStep();
    static f32 frameStep(f32 deltaTime, f32 fps) { return fps > 0.0f ? deltaTime * 60.0f / fps : 1.0f; }

    rGraphPatch* mpGraphPatch = nullptr;
    u32 mPass = 12;
    u32 mPriority = 0;
};
