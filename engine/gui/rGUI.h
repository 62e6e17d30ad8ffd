#pragma once
// The GUI layout resource ("gui"): one file that describes a screen part:
// the instance tree, the animations with their objects, sequences,
// parameters and keyframe tracks, the variables, the flow program, and the
// textures, fonts, messages, child layouts and other resources it draws
// with.
//
// The file is read whole into one image that stays as read. Set-up checks
// every offset, extent, index and string of it and decodes the tables into
// side tables whose records point into the image and at each other
// (descriptors, class records and resources live only there). A file that
// fails any check is refused whole: nothing is kept.
//
// File layout (little-endian): a 0x124-byte header (magic "GUI\0", version
// 0x21F13, attribute word, 64-bit value, three words, counts at 0x24-0x90,
// setting word, screen size, start step, table offsets at 0xA4-0x118, first
// execute track, vertex block offset), then the tables, pools and blocks the
// offsets address. rGUIWriter writes it.
//
// Loaded on the loading thread; read-only afterwards except the embedded
// objects.

#include <vector>

#include "engine/core/cResource.h"
#include "engine/gui/nGUIParam.h"

class VxDTI;
namespace nDraw {
class VertexBuffer;
}

class rGUI : public cResource {
    VX_DTI_DECLARE(rGUI)

public:
    static constexpr u32 kMagic = 0x00495547;  // "GUI\0"
    static constexpr u32 kVersion = 0x21F13;
    static constexpr u32 kHeaderSize = 0x124;
    static constexpr u32 kNone = 0xFFFFFFFF;

    // Tables in the order of their offsets at 0xA4.
    enum Table : u32 {
        T_ANIMATION,
        T_SEQUENCE,
        T_OBJECT,
        T_OBJECT_SEQUENCE,
        T_PARAM,
        T_TRACK,
        T_INSTANCE,
        T_FLOW_STEP,
        T_FLOW_SEQUENCE,
        T_CHOICE,
        T_BRANCH,
        T_CALL,
        T_ASSIGNMENT,
        T_CHOICE_TARGET,
        T_CONDITION_ITEM,
        T_CONDITION_SET,
        T_VARIABLE,
        T_TEXTURE,
        T_FONT,
        T_EMBEDDED,
        T_MESSAGE,
        T_CHILD,
        T_RESOURCE,
        T_AUX,
        T_STRING,
        T_KEY,
        T_BYTE_POOL,
        T_WORD_POOL,
        T_VECTOR_POOL,
        T_EXTENSION,
        kTableCount
    };
    static constexpr u32 kTableOffsetBase = 0xA4;
    // Header offset of each table's count (0: none), and its record size
    // (0: no fixed records).
    static u32 countOffset(Table t);
    static u32 recordSize(Table t);

    // mLayoutAttr bits.
    static constexpr u32 ATTR_ALPHA_MASK = 1;
    static constexpr u32 ATTR_3D = 2;

    // ---- Decoded records ----
    struct ObjectSequence;
    struct Sequence {
        u32 mNumber;
        u32 mFrames;  // frame count
        const char* mpName;
    };
    struct Object {
        u32 mId;
        u8 mParamCount;
        u8 mTrackSlots;
        const Object* mpNext;
        const Object* mpChild;
        const char* mpName;
        u32 mClassId;
        const VxDTI* mpClass;
        const nGUI::Param* mpParams;
        const ObjectSequence* mpSequences;
        const u8* mpExtension;
        u32 mExtensionSize;  // bytes from the extension data to the end of the image
        u32 mResourceParam;  // the word the extension offset is read from
    };
    struct ObjectSequence {
        u8 mFlags;
        u8 mParamCount;
        u8 mTrackCount;
        u16 mLoopStart;
        u16 mLastFrame;
        const nGUI::Param* mpParams;
        const nGUI::Track* mpTracks;
    };
    struct Animation {
        u32 mId;
        u16 mObjectCount;
        u16 mSequenceCount;
        u16 mSlotCount;
        u16 mBindingCount;
        const Object* mpRoot;
        const char* mpName;
        const Sequence* mpSequences;
    };
    struct Instance {
        u32 mId;
        u32 mNext;  // index or kNone
        u32 mChild;
        u32 mParamCount;
        const char* mpName;
        u32 mClassId;
        const VxDTI* mpClass;
        const nGUI::Param* mpParams;
        const u8* mpExtension;
        u32 mExtensionSize;
    };
    struct Choice;
    struct Branch;
    struct Call;
    struct FlowStep {
        u32 mId;
        u32 mKind;  // 0 jump, 1 return, 2 play, 3 choice, 4 branch, 5 call
        const char* mpName;
        u32 mLink;  // kinds 1, 2: the stored number
        const FlowStep* mpJump;
        const Choice* mpChoice;
        const Branch* mpBranch;
        const Call* mpCall;
    };
    struct Assignment {
        u32 mKind;
        u32 mId;
        u32 mArg;
        const char* mpName;
    };
    struct FlowSequence {
        u32 mEndArg;
        u32 mTrackCount;
        u32 mFirstTrack;
        u32 mAssignCount;
        u32 mEndKind;
        u32 mEndOperand;
        const FlowStep* mpNext;
        const Assignment* mpAssignments;
    };
    struct Choice {
        u32 mTargetCount;
        const FlowStep* const* mpTargets;
    };
    struct ConditionItem {
        s32 mValue;
        u32 mCompare;
        u32 mId;
    };
    struct ConditionSet {
        u32 mKind;
        u32 mItemCount;
        const FlowStep* mpTarget;
        const ConditionItem* mpItems;
    };
    struct Branch {
        u32 mSetCount;
        const ConditionSet* mpSets;
    };
    struct Call {
        const FlowStep* mpCalled;
        const FlowStep* mpReturn;
    };
    struct Variable {
        u32 mId;
        const char* mpName;
        u32 mClassId;
        const VxDTI* mpClass;
        u32 mInit;  // s32 or f32 bits by class
        u32 mMin;
        u32 mMax;
    };
    struct Texture {
        u32 mId;
        u32 mFlags;
        u16 mPixels[4];
        f32 mRect[4];
        cResource* mpResource;
        const char* mpPath;
        const char* mpSecond;
    };
    struct Ref {
        u32 mId;
        cResource* mpResource;
        const char* mpPath;
    };
    struct ResourceRef {
        u32 mId;
        u32 mClassId;
        cResource* mpResource;
        const char* mpPath;
    };
    struct Aux {
        const u8* mpData;  // 48 bytes
        const char* mpText;
    };

    rGUI();
    ~rGUI() override;

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "gui"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void unload() override;
    // Sets up an image already in memory (copied); the same checks as load.
    bool loadFromMemory(const u8* data, u32 size);

    // ---- Lookups ----
    const Animation* findAnimation(u32 id) const;
    const Texture* findTexture(u32 id) const;
    const Ref* findFont(u32 id) const;
    const Ref* findMessage(u32 id) const;
    const Ref* findChildLayout(u32 id) const;
    VxObject* findEmbeddedObject(u32 id) const;
    u32 getEmbeddedObjectCount() const { return mCounts[T_EMBEDDED]; }
    // The header's 64-bit value at 0x10, handed out unchanged: a GUI unit
    // can refuse a layout whose value is not the one it expects.
    u64 getCheckValue() const { return mCheckValue; }

    // ---- Direct reads ----
    bool isSetUp() const { return (mStateBits & 1) != 0; }
    u32 getLayoutAttr() const { return mLayoutAttr; }
    bool useAlphaMask() const { return (mLayoutAttr & ATTR_ALPHA_MASK) != 0; }
    bool is3D() const { return (mLayoutAttr & ATTR_3D) != 0; }
    u32 getBaseZ() const { return (mStateBits >> 1) & 3; }
    u32 getFrameRateMode() const { return (mStateBits >> 3) & 1; }
    // 0-2; the stored value 3 names no slot and reads as slot 0.
    u32 getLanguageSettingNo() const;
    u32 getScreenWidth() const { return mScreenWidth; }
    u32 getScreenHeight() const { return mScreenHeight; }
    u32 getHeaderWord(u32 i) const { return i < 3 ? mHeaderWords[i] : 0; }
    u32 getTopInstance() const { return mTopInstance; }
    u32 getCount(Table t) const { return mCounts[t]; }

    const Animation* getAnimations() const { return mAnimations.data(); }
    u32 getAnimationCount() const { return static_cast<u32>(mAnimations.size()); }
    const Instance* getInstances() const { return mInstances.data(); }
    u32 getInstanceCount() const { return static_cast<u32>(mInstances.size()); }
    const FlowStep* getFlowSteps() const { return mFlowSteps.data(); }
    u32 getFlowStepCount() const { return static_cast<u32>(mFlowSteps.size()); }
    const FlowStep* getStartStep() const { return mpStartStep; }
    const FlowSequence* getFlowSequences() const { return mFlowSequences.data(); }
    u32 getFlowSequenceCount() const { return static_cast<u32>(mFlowSequences.size()); }
    const nGUI::Track* getTracks() const { return mTracks.data(); }
    u32 getTrackCount() const { return static_cast<u32>(mTracks.size()); }
    const nGUI::Track* getExecuteTracks() const { return mpExecuteTracks; }
    u32 getExecuteTrackCount() const { return mpExecuteTracks ? mExecuteCount : 0; }
    const Variable* getVariables() const { return mVariables.data(); }
    u32 getVariableCount() const { return static_cast<u32>(mVariables.size()); }
    const Texture* getTextures() const { return mTextures.data(); }
    u32 getTextureCount() const { return static_cast<u32>(mTextures.size()); }
    const ResourceRef* getResources() const { return mResources.data(); }
    u32 getResourceCount() const { return static_cast<u32>(mResources.size()); }
    const Aux* getAux() const { return mAux.data(); }
    const nDraw::VertexBuffer* getVertexBuffer() const { return mpVertexBuffer; }
    u32 getImageSize() const { return mImageSize; }
    const u8* getImage() const { return mpImage; }

    // The reason the last load was refused (empty after a success).
    const char* getError() const { return mpError; }

    // Images of this size or more are refused.
    static constexpr u32 kMaxImageSize = 0x40000000;

private:
    class Setup;
    friend class Setup;

    bool setup();
    void acquireResources();
    bool createEmbeddedObjects();
    void clearTables();

    // Property accessors.
    bool getAlphaMaskProperty() const { return useAlphaMask(); }
    void setAlphaMaskProperty(bool on) { mLayoutAttr = on ? (mLayoutAttr | 1u) : (mLayoutAttr & ~1u); }
    bool get3DProperty() const { return is3D(); }
    void set3DProperty(bool on) { mLayoutAttr = on ? (mLayoutAttr | 2u) : (mLayoutAttr & ~2u); }
    u32 getBaseZProperty() const { return getBaseZ(); }
    void setBaseZProperty(u32 v) { mStateBits = (mStateBits & ~6u) | ((v & 3u) << 1); }
    u32 getFrameRateModeProperty() const { return getFrameRateMode(); }
    void setFrameRateModeProperty(u32 v) { mStateBits = (mStateBits & ~8u) | ((v & 1u) << 3); }
    u32 getLanguageProperty() const { return (mStateBits >> 4) & 3; }
    void setLanguageProperty(u32 v) { mStateBits = (mStateBits & ~0x30u) | ((v & 3u) << 4); }

    u8* mpImage = nullptr;
    u32 mImageSize = 0;
    u32 mLayoutAttr = 0;
    u32 mStateBits = 2;
    u32 mScreenWidth = 0;
    u32 mScreenHeight = 0;
    u64 mCheckValue = 0;
    u32 mHeaderWords[3] = {};
    u32 mTopInstance = 0;
    u32 mExecuteCount = 0;
    u32 mCounts[kTableCount] = {};
    const char* mpError = "";

    std::vector<Animation> mAnimations;
    std::vector<Sequence> mSequences;
    std::vector<Object> mObjects;
    std::vector<ObjectSequence> mObjectSequences;
    std::vector<nGUI::Param> mParams;
    std::vector<nGUI::Track> mTracks;
    std::vector<nGUI::Key> mKeys;
    std::vector<const char*> mTrackTexts;
    std::vector<Instance> mInstances;
    std::vector<FlowStep> mFlowSteps;
    std::vector<FlowSequence> mFlowSequences;
    std::vector<Choice> mChoices;
    std::vector<const FlowStep*> mChoiceTargets;
    std::vector<Branch> mBranches;
    std::vector<ConditionSet> mConditionSets;
    std::vector<ConditionItem> mConditionItems;
    std::vector<Call> mCalls;
    std::vector<Assignment> mAssignments;
    std::vector<Variable> mVariables;
    std::vector<Texture> mTextures;
    std::vector<Ref> mFonts;
    std::vector<Ref> mMessages;
    std::vector<Ref> mChildren;
    std::vector<ResourceRef> mResources;
    std::vector<Aux> mAux;
    const FlowStep* mpStartStep = nullptr;
    const nGUI::Track* mpExecuteTracks = nullptr;
    VxObject** mpEmbeddedObjects = nullptr;
    std::vector<u32> mEmbeddedIds;
    nDraw::VertexBuffer* mpVertexBuffer = nullptr;
};
