#pragma once
// The GUI instance base and the root instance. A GUI unit builds one tree
// of instances from its layout's instance records under a cGUIInstRoot;
// instances carry the layout's parameters, are switched on and off by the
// layout's execute tracks and are advanced by the unit every frame.
//
// A tree belongs to one unit and is used by one thread at a time (the
// unit's update, then its draw). The walks are iterative.

#include "engine/core/VxObject.h"
#include "engine/math/VxVector.h"

class uGUI;
class rGUI;
namespace nGUI {
struct Param;
struct ParamDesc;
struct Ray;
struct Box;
class Draw;
}  // namespace nGUI

class cGUIInstance : public VxObject {
    VX_DTI_DECLARE(cGUIInstance)

public:
    // mFlags bits.
    static constexpr u32 FLAG_VISIBLE = 0x1;
    static constexpr u32 FLAG_PLAY = 0x2;
    static constexpr u32 FLAG_MOUSE = 0x4;
    static constexpr u32 FLAG_EXECUTE = 0x8;
    static constexpr u32 FLAG_ANIMATED = 0x10;
    static constexpr u32 FLAG_MATRIX_DIRTY = 0x10000;
    static constexpr u32 FLAG_MATRIX_CHANGED = 0x20000;
    static constexpr u32 FLAG_ORDER_DIRTY = 0x40000;
    static constexpr u32 FLAG_WALK = 0x100000;
    static constexpr u32 FLAG_3D = 0x200000;
    static constexpr u32 FLAG_KEEP_EXECUTE = 0x400000;
    static constexpr u32 FLAG_PARENT_CHANGED = 0x800000;
    static constexpr u32 kMaxPriority = 65535;

    cGUIInstance();
    // Deletes the children (without recursion).
    ~cGUIInstance() override;

    void registerProperties(VxPropertyList* list) override;

    // Events the unit may fire by name (none in the base).
    virtual void registerEventProperties(VxPropertyList* list);
    // Properties that the flow's assignments may write (none in the base).
    virtual void registerAssignParams(VxPropertyList*) {}
    // Marks the matrix and the parent's order dirty, then applies the
    // layout parameters in order.
    virtual void reset();
    virtual void unload() {}
    virtual bool isAnimationEnd() { return true; }
    virtual void update(f32 frames) = 0;
    // Draw state around the subtree (beginDraw before the children,
    // endDraw after them) and the instance's own drawing.
    virtual void beginDraw(nGUI::Draw*) {}
    virtual void draw(nGUI::Draw*) {}
    virtual void endDraw(nGUI::Draw*) {}
    // Recomputes mWorldMatrix under the parent's matrix.
    virtual void calcWorldMatrix(const VxMatrix&) {}
    // Whether a screen point (2D) or a pick ray (3D) hits the instance; the
    // tested shape grows by scale; camera is the view's camera-to-world
    // matrix (may be null).
    virtual bool hitTest(const VxVector4& point, f32 scale, const nGUI::Ray* ray, const VxMatrix* camera);
    virtual void onStop() {}
    // World box; the base gives the point of the matrix's translation.
    virtual void getBoundingBox(nGUI::Box* out, const VxMatrix* camera);
    virtual bool isMatrixChanged() const { return (mFlags & FLAG_PARENT_CHANGED) != 0; }
    // The extra data block of the layout record (bytes to the image's end).
    virtual void setLayoutParam(const u8* data, u32 size);
    virtual void copyLayoutParam(cGUIInstance*) {}
    virtual void setResolutionAdjust(u32) {}
    virtual void setInheritedResolutionAdjust(u32) {}
    virtual void resetFrame() {}
    virtual void setVariableId(s32) {}
    virtual void restartRange() {}
    // The current sequence of an animation instance (none in the base).
    virtual s32 getSequence() const { return -1; }

    void setExecute(bool on);
    void setVisible(bool on);
    void stopTree();
    void setPriority(u32 priority);
    cGUIInstance* findById(u32 id);
    void linkParents();
    // Stable order of the children by priority, lowest first (layout order
    // among equals); clears the order-dirty bit.
    void sortChildren();
    // Gives every null-derived instance below top the inherited index n,
    // down to (and including) the next ones that have their own index.
    static void propagateResolutionAdjust(cGUIInstance* top, u32 n);
    // The instance after n in a pre-order walk of top's subtree (into n's
    // children only with descend), or null at the end.
    static cGUIInstance* walkNext(cGUIInstance* n, const cGUIInstance* top, bool descend);

    // The three walks of a frame, called on the root: matrices (m for an
    // instance without a parent), the update of the animated, playing and
    // executing instances, and the draw of the executing, visible ones.
    void updateMatrices(const VxMatrix& m);
    void updateTree(f32 frames);
    void drawTree(nGUI::Draw* context);

    // The fixed descriptor "Execute" of the unit's execute tracks.
    static const nGUI::ParamDesc* getExecuteDesc();

    u32 mId = 0xFFFFFFFF;
    u32 mPriority = 0;
    VxMatrix mWorldMatrix = vxIdentity();
    u32 mFlags = 0x00050003;
    u16 mViewMask = 15;
    u16 mParamNum = 0;
    const nGUI::Param* mpParam = nullptr;
    cGUIInstance* mpChild = nullptr;
    cGUIInstance* mpNext = nullptr;
    cGUIInstance* mpParent = nullptr;
    uGUI* mpGUI = nullptr;
    rGUI* mpLayout = nullptr;

private:
    // Sets or clears the bit; clearing it stops the instance and its subtree.
    void switchFlag(u32 bit, bool on);
    bool getVisibleProperty() const { return (mFlags & FLAG_VISIBLE) != 0; }
    void setVisibleProperty(bool on) { setVisible(on); }
    bool getPlayProperty() const { return (mFlags & FLAG_PLAY) != 0; }
    void setPlayProperty(bool on) { mFlags = on ? (mFlags | FLAG_PLAY) : (mFlags & ~FLAG_PLAY); }
    bool getMouseProperty() const { return (mFlags & FLAG_MOUSE) != 0; }
    void setMouseProperty(bool on) { mFlags = on ? (mFlags | FLAG_MOUSE) : (mFlags & ~FLAG_MOUSE); }
    u32 getPriorityProperty() const { return mPriority; }
    void setPriorityProperty(u32 value) { setPriority(value); }
};

// The top of every unit's tree; relays the layout's sixteen root events to
// the unit.
class cGUIInstRoot : public cGUIInstance {
    VX_DTI_DECLARE(cGUIInstRoot)

public:
    static constexpr u32 kEventCount = 16;
    cGUIInstRoot();
    void registerProperties(VxPropertyList* list) override;
    void update(f32) override {}
    // Takes m when the matrix is dirty.
    void calcWorldMatrix(const VxMatrix& m) override;
    void raiseEvent(u32 n);
};
