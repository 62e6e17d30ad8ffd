#pragma once
// The common base of the units that act on grass (winds and marks): a
// priority by which competing effects are ordered (higher first), and an
// animation of the unit's own float properties by a grass wind animation
// resource (rGrassWind). Each track of the resource is bound by name to a
// float property of the unit, or of an object embedded in it (class-type
// properties are expanded at any depth); every step writes the tracks'
// values, mapped from [0, 1] onto their ranges, into those properties.
//
// Properties carrying ATTR_READONLY or ATTR_NOBIND are never bound. The
// player has 32 binding slots: tracks beyond the 32nd that would bind are
// left unbound.
//
// Runs on the unit's move line (possibly a job worker); it writes only its
// own unit and reads the resource, which units share read-only.

#include "engine/core/VxProperty.h"
#include "engine/scene/cUnit.h"

class cResource;
class rGrassWind;

class uGrassEffect : public cUnit {
    VX_DTI_DECLARE(uGrassEffect)

public:
    // Plays a resource's tracks onto an owner's float properties.
    class cParamSetPlayer {
    public:
        static constexpr u32 kSlotCount = 32;

        cParamSetPlayer();

        // Binds every track of the resource to the owner's float property
        // of the same name (exact, case-sensitive); each track binds at most
        // once, a property may take several tracks (the last one in slot
        // order wins). The frame is kept. Nothing happens when either is
        // null.
        void bind(cUnit* owner, rGrassWind* resource);
        // Advances the frame by delta while below the resource's frame
        // count, writes every bound track's value, then at the end kills
        // the owner (auto death) and returns to frame 0 (loop).
        void step(f32 delta);

        u32 getBindingCount() const { return mBindingCount; }
        const VxProperty& getBoundProperty(u32 slot) const { return mSlots[slot].mProperty; }

        f32 mFrame = 0.0f;
        rGrassWind* mpResource = nullptr;  // not referenced: the unit holds the reference
        cUnit* mpOwner = nullptr;

    private:
        struct Slot {
            VxProperty mProperty;
            const void* mpParamSet;  // rGrassWind::cParamSet
        };
        void clearSlots();

        u32 mBindingCount = 0;
        Slot mSlots[kSlotCount];
    };

    explicit uGrassEffect(u32 priority = 127);
    ~uGrassEffect() override;

    void registerProperties(VxPropertyList* list) override;
    // Binds the player again when a resource is attached.
    void startup() override;

    // Releases the current resource; a new one is referenced, bound and
    // gives its priority. Null only releases: the bindings stay but are no
    // longer stepped.
    void setResource(rGrassWind* resource);
    rGrassWind* getResource() const { return mpResource; }
    // One step of the property animation by the main system's frame delta,
    // when a resource is attached.
    void updateAnimation();

    u32 getPriority() const { return Priority; }
    void setPriority(u32 priority) { Priority = priority; }

    u32 Priority;
    cParamSetPlayer mPlayer;

private:
    cResource* getResourceProperty() const;
    void setResourceProperty(cResource* const* resource);

    rGrassWind* mpResource = nullptr;
};
