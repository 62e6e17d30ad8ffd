#pragma once
// The GUI unit: plays one layout. It binds an rGUI, builds the layout's
// instance tree under a root instance, creates the layout's variables, runs
// the layout's flow program (jumps, plays of flow sequences, branches on
// conditions, calls and returns) and advances the instances every frame.
// The screen rectangle gives the anchor points and resolution-adjust scale
// pairs that positioned instances use.
//
// Binding and unbinding happen on the frame thread; movePassB may run on a
// job worker and touches only this unit, its tree and its variables.

#include "engine/core/VxArray.h"
#include "engine/gui/rGUI.h"
#include "engine/scene/uCoord.h"

class cGUIInstance;
class cGUIObject;
class cGUIInstRoot;
class cGUIObjText;
class cGUIInstText;
class cGUIVariable;
class cDraw;
namespace nGUI {
class Draw;
}

class uGUI : public uCoord {
    VX_DTI_DECLARE(uGUI)

public:
    using FlowStep = rGUI::FlowStep;

    // mFlags bits.
    static constexpr u32 FLAG_PLAY = 1u << 0;
    static constexpr u32 FLAG_WAIT = 1u << 1;
    static constexpr u32 FLAG_VIRTUAL_SCREEN = 1u << 2;
    static constexpr u32 FLAG_USE_VIEW_INSTANCE = 1u << 3;
    static constexpr u32 FLAG_DRAW_STENCIL = 1u << 4;
    static constexpr u32 FLAG_RESTART = 1u << 8;
    static constexpr u32 FLAG_ENTERED = 1u << 9;
    static constexpr u32 FLAG_3D = 1u << 10;
    static constexpr u32 FLAG_3D_WORLD = 1u << 11;
    static constexpr u32 FLAG_RESET = 1u << 12;
    static constexpr u32 FLAG_ENTERING = 1u << 13;
    static constexpr u32 FLAG_MANUAL_3D_PRIORITY = 1u << 20;

    static constexpr u32 kMaxCallDepth = 8;
    static constexpr u32 kMaxPriority = 0xFFFFF;
    static constexpr u32 kMaxScreenLayer = 127;
    static constexpr f32 kPlayTimeWrap = 2592000.0f;

    struct SequenceEntry {
        u32 mCount;
        nGUI::TrackBinding* mpBindings;
        const rGUI::FlowSequence* mpSequence;
    };
    struct Pair {
        f32 x;
        f32 y;
    };

    // Draw mode 1: drawn in the viewports' scene draw.
    uGUI();
    ~uGUI() override;

    void registerProperties(VxPropertyList* list) override;
    void movePassB() override;
    // Draws the instance tree through a draw context: in screen space, or
    // in world space for a 3D layout.
    void draw(cDraw* draw) override;
    virtual void draw3D(cDraw* draw, nGUI::Draw* context);
    virtual void draw2D(cDraw* draw, nGUI::Draw* context);
    const char* getName() override;

    // ---- Binding ----
    virtual void setResource(rGUI* layout);
    virtual bool setResourceChecked(rGUI* layout, u64 expected, bool force);
    virtual bool acceptsResource(rGUI*) { return false; }
    virtual void clear();
    rGUI* getResource() const { return mpResource; }

    // ---- Playing ----
    virtual void setPlay(u32 value);
    bool isPlaying() const { return (mFlags & FLAG_PLAY) != 0; }
    // Steps the flow by dt layout frames and advances the instances.
    void stepFlow(f32 dt);
    // Layout frames per program frame at the program's frame rate.
    f32 frameStep(f32 programFps) const { return mFrameRate * mDeltaTime / programFps; }
    bool jumpTo(const FlowStep* step, bool notify);
    const FlowStep* getCurrentStep() const { return mpCurrentStep; }

    // ---- Hooks for subclasses ----
    virtual void onEvent(u32 stepId, u32 event);
    virtual void onStepChange(const FlowStep* next, const FlowStep* previous);
    virtual void onFlowEnd();
    // Object-tree hooks (nothing here): a layout animation's root event
    // (0-15), a text's message event code, characters typed in an update,
    // one typed character (first word of its glyph record) and a change of
    // a text's typing state.
    virtual void onRootEvent(u32, u32, u32) {}
    virtual void onMessageEvent(u32, u32, u32) {}
    virtual void onTyping(cGUIObjText*, u32) {}
    virtual void onTypeCharacter(cGUIObjText*, u32) {}
    virtual void onTypingState(cGUIObjText*, u32, u32) {}
    // The same two reports from a text instance of the instance tree.
    virtual void onInstTyping(cGUIInstText*, u32) {}
    virtual void onInstTypingState(cGUIInstText*, u32, u32) {}

    // ---- Lookups ----
    cGUIInstance* findNamedInstance(const char* name) const;
    cGUIInstance* findInstanceById(u32 id) const;
    // The first object of that name in the trees of the layout's animation
    // instances, in instance order; null when none.
    cGUIObject* findObjectByName(const char* name) const;
    cGUIVariable* findVariableByName(const char* name) const;
    cGUIVariable* findVariableById(u32 id) const;
    bool isSubtreeAnimationEnd(cGUIInstance* instance) const;
    bool isAllAnimationEnd(cGUIInstance* instance) const;
    // True when the instance and all its parents are visible (false for none).
    static bool isInstanceVisible(const cGUIInstance* instance);
    VxArray& getVariables() { return mVariables; }
    cGUIInstRoot* getRoot() const { return mpRoot; }

    // ---- Screen ----
    // Recomputes the anchors and scale pairs when the rectangle (left, top,
    // right, bottom) differs from the last one; true when it did.
    bool updateScreenRect(const s32 (&rect)[4]);
    const Pair& getAnchor(u32 i) const { return mAnchors[i < 10 ? i : 0]; }
    const Pair& getScale(u32 i) const { return mScales[i < 11 ? i : 0]; }

    // ---- Properties ----
    void setPriority(u32 value);
    void setScreenLayer(u32 value) { mScreenLayer = value > kMaxScreenLayer ? kMaxScreenLayer : value; }
    u32 getPriority() const { return mPriority; }
    u32 getScreenLayer() const { return mScreenLayer; }

    f32 mFrameRate = 60.0f;
    f32 mPlayTime = 0.0f;
    f32 mPrevPlayTime = 0.0f;
    f32 mFrame = 0.0f;
    f32 mPrevFrame = -1.0f;
    u32 mFlags = 0;
    u32 mCallDepth = 0;
    s32 mWatchValue = 0;
    u32 mHeaderWords[3] = {1, 1, 1};
    u8 mStencilRef = 0;

protected:
    virtual bool doJump(const FlowStep* step);
    virtual bool doReturn(const FlowStep* step);
    virtual bool doPlay(const FlowStep* step);
    virtual bool doChoice(const FlowStep* step);
    virtual bool doBranch(const FlowStep* step);
    virtual bool doCall(const FlowStep* step);
    virtual void resetInstances();
    virtual void applyAssignment(const rGUI::Assignment& a);
    virtual void applySequenceTracks(SequenceEntry& entry, bool first);
    virtual bool isSequenceEnd(const rGUI::FlowSequence& seq);
    virtual bool checkConditions(const rGUI::ConditionSet& set);
    void* allocate(size_t size);
    void free(void* p);

private:
    bool bindInstances();
    void bindVariables();
    bool bindSequences();
    bool bindExecuteTracks();
    void setFlag(u32 bit, bool on) { mFlags = on ? (mFlags | bit) : (mFlags & ~bit); }

    // Property accessors.
    cResource* getResourceProperty() const;
    void setResourceProperty(cResource* const* value);
    template <u32 Bit>
    bool getFlagProperty() const {
        return (mFlags & Bit) != 0;
    }
    template <u32 Bit>
    void setFlagProperty(bool on) {
        setFlag(Bit, on);
    }
    bool getPlayProperty() const { return isPlaying(); }
    void setPlayProperty(bool on) { setPlay(on ? 1 : 0); }
    u32 getPriorityProperty() const { return mPriority; }
    void setPriorityProperty(u32 v) { setPriority(v); }
    u32 getScreenLayerProperty() const { return mScreenLayer; }
    void setScreenLayerProperty(u32 v) { setScreenLayer(v); }

    rGUI* mpResource = nullptr;
    cGUIInstRoot* mpRoot = nullptr;
    cGUIInstance** mpInstances = nullptr;
    SequenceEntry* mpSequenceBindings = nullptr;
    nGUI::TrackBinding* mpTrackBindings = nullptr;
    nGUI::TrackBinding* mpExecuteBindings = nullptr;
    u32 mExecuteCount = 0;
    const FlowStep* mpCurrentStep = nullptr;
    const FlowStep* mCallStack[kMaxCallDepth] = {};
    u32 mPriority = 0;
    u32 mScreenLayer = 0;
    s32 mScreenRect[4] = {};
    Pair mAnchors[10] = {};
    Pair mScales[11] = {};
    VxArray mVariables;
};
