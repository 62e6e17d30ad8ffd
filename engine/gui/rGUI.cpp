// Index (its sections, in order):
//   The image checks and decoding (rGUI::Setup): header, params, tracks, animations, instances, flow, others, run
//   Properties, loading and setup
//   Resource requests, embedded objects, unload and clearTables
//   Lookups

#include "engine/gui/rGUI.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxPropertyType.h"
#include "engine/core/VxStream.h"
#include "engine/core/sResource.h"
#include "engine/gui/GUIBytes.h"
#include "engine/gui/cGUIInstance.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/texture/rTexture.h"

using nGUI::rd16;
using nGUI::rd32;
using nGUI::rdF32;

VX_DTI_DEFINE(rGUI, cResource, 0);

namespace {
// This array and the next are indexed by the Table enum and must change together with it. A record
// size of 0 marks a table whose extent header() can't check, so its readers bound their accesses
// themselves; a count offset of 0 marks a table with no count in the header.
constexpr u32 kRecordSizes[rGUI::kTableCount] = {24, 12, 36, 16, 16, 24, 36, 20, 36, 8, 8, 8, 16, 4, 12,
                                                 16, 28, 64, 12, 0,  12, 12, 16, 52, 0, 8, 0, 0,  0, 0};
constexpr u32 kCountOffsets[rGUI::kTableCount] = {0x28, 0x2C, 0x30, 0x34, 0x38, 0x3C, 0x44, 0x48, 0x4C, 0x50,
                                                  0x54, 0x58, 0x5C, 0x60, 0x68, 0x64, 0x6C, 0x70, 0x74, 0x78,
                                                  0x7C, 0x80, 0x84, 0x88, 0,    0x40, 0,    0,    0,    0};
constexpr u32 kCurveBytes = 64;
}  // namespace

u32 rGUI::countOffset(Table t) { return kCountOffsets[t]; }
u32 rGUI::recordSize(Table t) { return kRecordSizes[t]; }

// The checks and the decoding of one image. Every read goes through the
// bounds of the image; the first failure names itself and stops.
class rGUI::Setup {
public:
    explicit Setup(rGUI& r) : g(r), mpData(r.mpImage), mSize(r.mImageSize) {}

    bool run();

private:
    // Keeps the first message, so an outer check that fails because an inner one did can't
    // overwrite the more exact reason.
    bool fail(const char* why) {
        if (!mpError) mpError = why;
        return false;
    }
    // Has no bounds check of its own: it is for offsets inside the header, whose presence header()
    // tests before the first call.
    u32 w(u32 at) const { return rd32(mpData + at); }
    // Start of record i of a table.
    const u8* rec(Table t, u32 i) const { return mpData + mOffset[t] + static_cast<u64>(i) * kRecordSizes[t]; }
    // An absent table counts as empty even when the header gives it a count, since rec() would
    // otherwise read from the start of the file. Until run() has finished, loops must use this
    // rather than g.mCounts.
    u32 count(Table t) const { return mOffset[t] ? g.mCounts[t] : 0; }
    // first .. first + n must lie in the table (n 0 accepts anything).
    bool range(Table t, u32 first, u32 n) const {
        // The sum is taken in 64 bits so a large n can't wrap. With 8 records, first 5 and n 3
        // pass, while first 6 and n 3 end at 9 and fail.
        return n == 0 || (first < count(t) && static_cast<u64>(first) + n <= count(t));
    }
    bool index(Table t, u32 i) const { return i < count(t); }
    // A string of the pool, or null for kNone (when allowed).
    bool str(u32 off, const char** out, bool allowNone = true) {
        *out = nullptr;
        if (off == kNone && allowNone) return true;
        if (!mOffset[T_STRING]) return fail("string without a string pool");
        const u64 at = static_cast<u64>(mOffset[T_STRING]) + off;
        if (at >= mSize) return fail("string outside the file");
        // Finding the terminator inside the file lets later code use the pointer as a C string.
        // The string isn't copied, so it is valid just as long as the image.
        const void* end = std::memchr(mpData + at, 0, mSize - at);
        if (!end) return fail("string without terminator");
        *out = reinterpret_cast<const char*>(mpData + at);
        return true;
    }
    // n elements of the pool that the value type uses.
    bool pool(u8 type, u32 off, u32 n, const u8** out) {
        *out = nullptr;
        const u32 size = nGUI::valueElementSize(type);
        // Types without a pool carry their value in the record, so they succeed with a null
        // pointer; callers must not read through *out for them, nor when n is 0.
        if (size == 0 || n == 0) return true;
        const Table t = size == 1 ? T_BYTE_POOL : (size == 16 ? T_VECTOR_POOL : T_WORD_POOL);
        if (!mOffset[t]) return fail("value without its pool");
        const u64 at = static_cast<u64>(mOffset[t]) + off;
        // Offsets count bytes from the start of the pool, not elements. Two 16-byte vectors at
        // offset 32 need bytes 32 to 63 of the pool to lie inside the file.
        if (at + static_cast<u64>(size) * n > mSize) return fail("value outside the file");
        *out = mpData + at;
        return true;
    }
    // The size handed back runs to the end of the file, as the record stores just an offset. It is
    // an upper bound for reading, not the length of this item's data.
    bool extension(u32 off, const u8** out, u32* size) {
        *out = nullptr;
        *size = 0;
        if (off == kNone) return true;
        if (!mOffset[T_EXTENSION]) return fail("extension data without an extension block");
        const u64 at = static_cast<u64>(mOffset[T_EXTENSION]) + off;
        if (at >= mSize) return fail("extension data outside the file");
        *out = mpData + at;
        *size = static_cast<u32>(mSize - at);
        return true;
    }

    bool header();
    bool params();
    bool tracks();
    bool animations();
    bool instances();
    bool flow();
    bool others();
    void resolve(const VxDTI* cls, const nGUI::ParamClass* table, nGUI::Param* params, u32 n, nGUI::Track* tracks,
                 u32 m);

    // Names the file gives that their class has no settable property of:
    // told once each per class, and their values are skipped.
    void reportUnknown(const VxDTI* cls, const char* name);

    rGUI& g;
    const u8* mpData;
    u32 mSize;
    u32 mOffset[kTableCount] = {};
    std::set<std::pair<const VxDTI*, std::string>> mUnknown;

public:
    const char* mpError = nullptr;
};

bool rGUI::Setup::header() {
    if (mSize < kHeaderSize) return fail("file shorter than the header");
    for (u32 t = 0; t < kTableCount; ++t) {
        mOffset[t] = w(kTableOffsetBase + 4 * t);
        g.mCounts[t] = kCountOffsets[t] ? w(kCountOffsets[t]) : 0;
        if (!mOffset[t]) continue;
        if (mOffset[t] >= mSize) return fail("table outside the file");
        // The product is taken in 64 bits: 0x10000000 records of 16 bytes would come to 0 in 32
        // bits and pass. The check also keeps the later resize calls in proportion to the file's
        // size.
        if (kRecordSizes[t] && static_cast<u64>(mOffset[t]) + static_cast<u64>(g.mCounts[t]) * kRecordSizes[t] > mSize)
            return fail("table runs past the end of the file");
    }
    g.mCheckValue = static_cast<u64>(w(0x10)) | (static_cast<u64>(w(0x14)) << 32);
    for (u32 i = 0; i < 3; ++i) g.mHeaderWords[i] = w(0x18 + 4 * i);
    g.mTopInstance = w(0x24);
    g.mExecuteCount = w(0x8C);
    const u32 setting = w(0x94);
    // Bit 0, the loaded mark set by setup(), is kept; the setting's bits 0-1 go to 1-2, bit 2 to 3
    // and bits 3-4 to 4-5. A setting of 0x0D gives 2 + 8 + 16 = 0x1A besides bit 0.
    g.mStateBits =
        (g.mStateBits & 1u) | ((setting & 3u) << 1) | (((setting >> 2) & 1u) << 3) | (((setting >> 3) & 3u) << 4);
    g.mScreenWidth = w(0x98);
    g.mScreenHeight = w(0x9C);
    // The vertex block.
    const u32 vsize = w(0x90);
    const u32 voff = w(0x120);
    // setup() copies this block into the vertex buffer later without checking again, so the range
    // has to be settled here. A size of 0 means no block, and the offset is then ignored.
    if (vsize && (voff == 0 || static_cast<u64>(voff) + vsize > mSize)) return fail("vertex block outside the file");
    // Keys: frames, kinds and the curves of kind 8.
    g.mKeys.resize(count(T_KEY));
    for (u32 i = 0; i < count(T_KEY); ++i) {
        const u8* r = rec(T_KEY, i);
        nGUI::Key& k = g.mKeys[i];
        // One word packs kind and frame: 0x0800003C is kind 8 at frame 60. The frame has 24 bits,
        // so it can't exceed 16777215.
        const u32 word = rd32(r);
        k.mFrame = word & 0xFFFFFF;
        k.mKind = static_cast<u8>(word >> 24);
        k.mArg = rd32(r + 4);
        k.mpCurve = nullptr;
        if (k.mKind == 8) {
            if (!mOffset[T_EXTENSION]) return fail("curve key without an extension block");
            // For this kind the argument is a byte offset into the extension block, and the whole
            // curve must fit, so that a reader of mpCurve needs no check.
            const u64 at = static_cast<u64>(mOffset[T_EXTENSION]) + k.mArg;
            if (at + kCurveBytes > mSize) return fail("curve outside the file");
            k.mpCurve = mpData + at;
        }
    }
    return true;
}

// Decodes parameters without knowing which class they belong to. The descriptor stays null until
// animations() or instances() reaches the owner and calls resolve().
bool rGUI::Setup::params() {
    g.mParams.resize(count(T_PARAM));
    for (u32 i = 0; i < count(T_PARAM); ++i) {
        const u8* r = rec(T_PARAM, i);
        nGUI::Param& p = g.mParams[i];
        p.mType = r[0];
        p.mpDesc = nullptr;
        p.mRaw = rd32(r + 12);
        p.mpText = nullptr;
        if (!str(rd32(r + 8), &p.mpName)) return false;
        if (!pool(p.mType, p.mRaw, 1, &p.mpValue)) return false;
        // Text takes two steps: the stored field leads to a pooled word, and that word is an
        // offset into the string pool.
        if (p.mType == 6 && !str(rd32(p.mpValue), &p.mpText)) return false;
    }
    return true;
}

bool rGUI::Setup::tracks() {
    const u32 n = count(T_TRACK);
    g.mTracks.resize(n);
    // Texts are counted first so that mTrackTexts gets its final size before pointers into it are
    // handed out; growing it later would leave them dangling. Text tracks with 3 and 2 keys need 5
    // slots and start at slots 0 and 3.
    u32 texts = 0;
    for (u32 i = 0; i < n; ++i)
        if (rec(T_TRACK, i)[0] == 6) texts += rec(T_TRACK, i)[1];
    g.mTrackTexts.resize(texts);
    texts = 0;
    for (u32 i = 0; i < n; ++i) {
        const u8* r = rec(T_TRACK, i);
        nGUI::Track& t = g.mTracks[i];
        t.mType = r[0];
        t.mKeyCount = r[1];
        t.mpDesc = nullptr;
        t.mInstanceId = rd32(r + 8);
        t.mRaw = rd32(r + 20);
        t.mpTexts = nullptr;
        if (!str(rd32(r + 12), &t.mpName)) return false;
        const u32 firstKey = rd32(r + 16);
        if (!range(T_KEY, firstKey, t.mKeyCount)) return fail("track keys outside the key table");
        t.mpKeys = t.mKeyCount ? &g.mKeys[firstKey] : nullptr;
        // findKey() takes the last key not after a frame by searching forward, which needs
        // ascending frames. Equal frames pass; the later key then wins.
        for (u32 k = 1; k < t.mKeyCount; ++k)
            if (t.mpKeys[k].mFrame < t.mpKeys[k - 1].mFrame) return fail("keys out of frame order");
        if (!pool(t.mType, t.mRaw, t.mKeyCount, &t.mpValues)) return false;
        if (t.mType == 6 && t.mKeyCount) {
            t.mpTexts = &g.mTrackTexts[texts];
            for (u32 k = 0; k < t.mKeyCount; ++k)
                if (!str(rd32(t.mpValues + 4 * k), &g.mTrackTexts[texts++])) return false;
        }
    }
    return true;
}

// Turns names into descriptors once, so that applying a value later needs no search by name. An
// unknown name isn't a load error: its descriptor is null and applyParameter() skips it. Without a
// table, as when there is no sGUI, nothing is reported.
void rGUI::Setup::resolve(const VxDTI* cls, const nGUI::ParamClass* table, nGUI::Param* params, u32 n,
                          nGUI::Track* tracks, u32 m) {
    const nGUI::ParamClass* entry = cls ? sGUI::findParamTable(table, cls->getId()) : nullptr;
    for (u32 i = 0; i < n; ++i) {
        params[i].mpDesc = sGUI::findParam(entry, params[i].mpName);
        if (!params[i].mpDesc && table) reportUnknown(cls, params[i].mpName);
    }
    for (u32 i = 0; i < m; ++i) {
        tracks[i].mpDesc = sGUI::findParam(entry, tracks[i].mpName);
        if (!tracks[i].mpDesc && table) reportUnknown(cls, tracks[i].mpName);
    }
}

void rGUI::Setup::reportUnknown(const VxDTI* cls, const char* name) {
    const char* className = cls ? cls->getName() : "(no class)";
    // emplace() reports false for a pair already in the set, so a name missing in a hundred
    // records of one class gives one line.
    if (!mUnknown.emplace(cls, name ? name : "").second) return;
    std::fprintf(stderr, "rGUI %s: %s has no property \"%s\"; its values are skipped\n",
                 *g.getPath() ? g.getPath() : "(memory)", className, name ? name : "(no name)");
}

bool rGUI::Setup::animations() {
    sGUI* gui = sGUI::getInstance();
    const nGUI::ParamClass* objectTable = gui ? gui->getObjectParams() : nullptr;
    // Stands in for classes that aren't registered, so an object of an unknown class still loads
    // and its names are looked up among the properties of cGUIObjNull. The object's mpClass stays
    // null.
    const VxDTI* nullClass = VxDTI::findByName("cGUIObjNull");

    g.mSequences.resize(count(T_SEQUENCE));
    for (u32 i = 0; i < count(T_SEQUENCE); ++i) {
        g.mSequences[i].mNumber = rd32(rec(T_SEQUENCE, i));
        g.mSequences[i].mFrames = rd32(rec(T_SEQUENCE, i) + 4);
        if (!str(rd32(rec(T_SEQUENCE, i) + 8), &g.mSequences[i].mpName)) return false;
    }
    g.mObjectSequences.resize(count(T_OBJECT_SEQUENCE));
    for (u32 i = 0; i < count(T_OBJECT_SEQUENCE); ++i) {
        const u8* r = rec(T_OBJECT_SEQUENCE, i);
        ObjectSequence& s = g.mObjectSequences[i];
        s.mFlags = r[0];
        s.mParamCount = r[2];
        s.mTrackCount = r[3];
        s.mLoopStart = rd16(r + 4);
        s.mLastFrame = rd16(r + 6);
        const u32 fp = rd32(r + 8);
        const u32 ft = rd32(r + 12);
        if (!range(T_PARAM, fp, s.mParamCount) || !range(T_TRACK, ft, s.mTrackCount))
            return fail("object sequence outside its tables");
        s.mpParams = s.mParamCount ? &g.mParams[fp] : nullptr;
        s.mpTracks = s.mTrackCount ? &g.mTracks[ft] : nullptr;
    }
    const u32 objects = count(T_OBJECT);
    // The full size is set before the loop because objects link to later records: targets[k] may
    // point at an element that hasn't been filled yet.
    g.mObjects.resize(objects);
    std::vector<u8> used(objects, 0);
    for (u32 i = 0; i < objects; ++i) {
        const u8* r = rec(T_OBJECT, i);
        Object& o = g.mObjects[i];
        o.mId = rd32(r);
        o.mParamCount = r[4];
        o.mTrackSlots = r[5];
        const u32 links[2] = {rd32(r + 8), rd32(r + 12)};
        const Object* targets[2] = {nullptr, nullptr};
        for (u32 k = 0; k < 2; ++k) {
            // kNone means no sibling or no child. Object 0 may link to 1 and 2, but a link from 2
            // back to 1 fails, as does a second link to 2, so walking mpNext and mpChild comes to
            // an end.
            if (links[k] == kNone) continue;
            // Objects are stored parents first: links point forward, once each.
            if (links[k] <= i || links[k] >= objects || used[links[k]]) return fail("object links are not a tree");
            used[links[k]] = 1;
            targets[k] = &g.mObjects[links[k]];
        }
        o.mpNext = targets[0];
        o.mpChild = targets[1];
        if (!str(rd32(r + 16), &o.mpName)) return false;
        o.mClassId = rd32(r + 20);
        o.mpClass = VxDTI::findById(o.mClassId);
        const u32 fp = rd32(r + 24);
        if (!range(T_PARAM, fp, o.mParamCount)) return fail("object parameters outside the table");
        o.mpParams = o.mParamCount ? &g.mParams[fp] : nullptr;
        const u32 fs = rd32(r + 28);
        // An index outside the table gives null here rather than a failure, because an object
        // whose animation has no sequences needs none. Animations with sequences check the index
        // strictly further down.
        o.mpSequences = index(T_OBJECT_SEQUENCE, fs) ? &g.mObjectSequences[fs] : nullptr;
        o.mResourceParam = rd32(r + 32);
        if (!extension(o.mResourceParam, &o.mpExtension, &o.mExtensionSize)) return false;
        resolve(o.mpClass ? o.mpClass : nullClass, objectTable, o.mParamCount ? &g.mParams[fp] : nullptr, o.mParamCount,
                nullptr, 0);
    }
    g.mAnimations.resize(count(T_ANIMATION));
    for (u32 i = 0; i < count(T_ANIMATION); ++i) {
        const u8* r = rec(T_ANIMATION, i);
        Animation& a = g.mAnimations[i];
        a.mId = rd32(r);
        a.mObjectCount = rd16(r + 4);
        a.mSequenceCount = rd16(r + 6);
        a.mSlotCount = rd16(r + 8);
        a.mBindingCount = rd16(r + 10);
        const u32 fo = rd32(r + 12);
        const u32 fs = rd32(r + 20);
        if (!range(T_OBJECT, fo, a.mObjectCount) || !range(T_SEQUENCE, fs, a.mSequenceCount))
            return fail("animation outside its tables");
        if (!str(rd32(r + 16), &a.mpName)) return false;
        a.mpRoot = a.mObjectCount ? &g.mObjects[fo] : nullptr;
        a.mpSequences = a.mSequenceCount ? &g.mSequences[fs] : nullptr;
        // The objects of an animation lie consecutively from its first one, and each holds one
        // object sequence per animation sequence. With first index 4, sequence 2 of the object is
        // record 6.
        for (u32 k = 0; k < a.mObjectCount; ++k) {
            Object& o = g.mObjects[fo + k];
            const u32 first = rd32(rec(T_OBJECT, fo + k) + 28);
            if (a.mSequenceCount && !range(T_OBJECT_SEQUENCE, first, a.mSequenceCount))
                return fail("object sequences outside the table");
            const VxDTI* cls = o.mpClass ? o.mpClass : nullClass;
            for (u32 s = 0; s < a.mSequenceCount; ++s) {
                ObjectSequence& os = g.mObjectSequences[first + s];
                resolve(cls, objectTable, const_cast<nGUI::Param*>(os.mpParams), os.mParamCount,
                        const_cast<nGUI::Track*>(os.mpTracks), os.mTrackCount);
            }
        }
    }
    return true;
}

bool rGUI::Setup::instances() {
    sGUI* gui = sGUI::getInstance();
    const nGUI::ParamClass* table = gui ? gui->getInstanceParams() : nullptr;
    const u32 n = count(T_INSTANCE);
    g.mInstances.resize(n);
    if (n && g.mTopInstance >= n) return fail("top instance outside the table");
    std::vector<u8> used(n, 0);
    if (g.mTopInstance < used.size()) used[g.mTopInstance] = 1;
    for (u32 i = 0; i < n; ++i) {
        const u8* r = rec(T_INSTANCE, i);
        Instance& in = g.mInstances[i];
        in.mId = rd32(r);
        in.mNext = rd32(r + 8);
        in.mChild = rd32(r + 12);
        in.mParamCount = rd32(r + 16);
        // Unlike object links, instance links may point backward, so order proves nothing and the
        // walk after the loop has to rule out cycles.
        for (u32 link : {in.mNext, in.mChild}) {
            if (link == kNone) continue;
            if (link >= n || used[link]) return fail("instance links are not a tree");
            used[link] = 1;
        }
        if (!str(rd32(r + 20), &in.mpName)) return false;
        in.mClassId = rd32(r + 24);
        in.mpClass = VxDTI::findById(in.mClassId);
        if (!in.mpClass || !in.mpClass->isKindOf(&cGUIInstance::DTI) || in.mpClass->isAbstract())
            return fail("instance of an unregistered class");
        const u32 fp = rd32(r + 28);
        if (in.mParamCount > 0xFFFF || !range(T_PARAM, fp, in.mParamCount))
            return fail("instance parameters outside the table");
        in.mpParams = in.mParamCount ? &g.mParams[fp] : nullptr;
        if (!extension(rd32(r + 32), &in.mpExtension, &in.mExtensionSize)) return false;
        resolve(in.mpClass, table, in.mParamCount ? &g.mParams[fp] : nullptr, in.mParamCount, nullptr, 0);
    }
    // Every record hangs below the top one: in-degree at most one and all
    // reached means no cycle and nothing left over.
    if (n) {
        // Counts the records reachable from the top with an explicit stack, so long sibling chains
        // don't use up the call stack. Four records where 0 links to 1 while 2 and 3 link to each
        // other pass the single-link test, but the walk reaches 2 of 4 and the layout fails.
        u32 reached = 0;
        std::vector<u32> stack{g.mTopInstance};
        while (!stack.empty()) {
            const u32 i = stack.back();
            stack.pop_back();
            if (++reached > n) return fail("instance links are not a tree");
            if (g.mInstances[i].mNext != kNone) stack.push_back(g.mInstances[i].mNext);
            if (g.mInstances[i].mChild != kNone) stack.push_back(g.mInstances[i].mChild);
        }
        if (reached != n) return fail("instance links are not a tree");
    }
    return true;
}

bool rGUI::Setup::flow() {
    // Steps, choices, branches, calls and condition sets refer to one another in circles, so the
    // vectors get their final sizes up front and the addresses taken below stay valid whatever the
    // order of filling.
    const u32 steps = count(T_FLOW_STEP);
    g.mFlowSteps.resize(steps);
    g.mChoices.resize(count(T_CHOICE));
    g.mBranches.resize(count(T_BRANCH));
    g.mCalls.resize(count(T_CALL));
    g.mConditionSets.resize(count(T_CONDITION_SET));
    g.mConditionItems.resize(count(T_CONDITION_ITEM));
    g.mAssignments.resize(count(T_ASSIGNMENT));
    g.mChoiceTargets.resize(count(T_CHOICE_TARGET));
    g.mFlowSequences.resize(count(T_FLOW_SEQUENCE));
    // Maps a step index to its address. kNone is accepted as no step and gives null; callers that
    // need a step must test for null as well.
    auto step = [&](u32 i, const FlowStep** out) {
        *out = nullptr;
        if (i == kNone) return true;
        if (i >= steps) return fail("flow step index outside the table");
        *out = &g.mFlowSteps[i];
        return true;
    };
    for (u32 i = 0; i < steps; ++i) {
        const u8* r = rec(T_FLOW_STEP, i);
        FlowStep& s = g.mFlowSteps[i];
        s = FlowStep{};
        s.mId = rd32(r);
        s.mKind = rd32(r + 4);
        s.mLink = rd32(r + 16);
        if (!str(rd32(r + 12), &s.mpName)) return false;
        const u32 link = s.mLink;
        // How mLink is read depends on the kind: 0 jumps to a step, 2 holds a flow sequence index
        // that is kept as a number, and 3, 4 and 5 get a pointer to their record, or null for
        // kNone. Other kinds leave the link unchecked, so it must not be used as an index for
        // them.
        switch (s.mKind) {
            case 0:
                if (!step(link, &s.mpJump)) return false;
                break;
            case 2:
                if (link >= count(T_FLOW_SEQUENCE)) return fail("play step names no flow sequence");
                break;
            case 3:
            case 4:
            case 5: {
                const Table t = s.mKind == 3 ? T_CHOICE : (s.mKind == 4 ? T_BRANCH : T_CALL);
                if (link == kNone) break;
                if (!index(t, link)) return fail("flow step link outside its table");
                if (s.mKind == 3) s.mpChoice = &g.mChoices[link];
                if (s.mKind == 4) s.mpBranch = &g.mBranches[link];
                if (s.mKind == 5) s.mpCall = &g.mCalls[link];
                break;
            }
            default: break;
        }
    }
    // A start index outside the table leaves the layout without a start.
    const u32 start = w(0xA0);
    g.mpStartStep = start < steps ? &g.mFlowSteps[start] : nullptr;
    // Choice and branch records: {count, first index} into another table.
    auto span = [&](Table t, u32 i, Table into, u32* n, u32* first) {
        *n = rd32(rec(t, i));
        *first = rd32(rec(t, i) + 4);
        return range(into, *first, *n);
    };
    // A target must exist, so both a bad index and kNone fail. For the bad index the message from
    // step() remains, since fail() keeps the first.
    for (u32 i = 0; i < count(T_CHOICE_TARGET); ++i)
        if (!step(rd32(rec(T_CHOICE_TARGET, i)), &g.mChoiceTargets[i]) || !g.mChoiceTargets[i])
            return fail("choice target names no flow step");
    for (u32 i = 0; i < count(T_CHOICE); ++i) {
        u32 n, first;
        if (!span(T_CHOICE, i, T_CHOICE_TARGET, &n, &first)) return fail("choice targets outside the table");
        g.mChoices[i] = Choice{n, n ? &g.mChoiceTargets[first] : nullptr};
    }
    for (u32 i = 0; i < count(T_CONDITION_ITEM); ++i) {
        const u8* r = rec(T_CONDITION_ITEM, i);
        g.mConditionItems[i] = ConditionItem{static_cast<s32>(rd32(r)), rd32(r + 4), rd32(r + 8)};
    }
    for (u32 i = 0; i < count(T_CONDITION_SET); ++i) {
        const u8* r = rec(T_CONDITION_SET, i);
        ConditionSet& c = g.mConditionSets[i];
        c.mKind = rd32(r);
        c.mItemCount = rd32(r + 4);
        if (!step(rd32(r + 8), &c.mpTarget)) return false;
        const u32 first = rd32(r + 12);
        if (c.mItemCount && (first == kNone || !range(T_CONDITION_ITEM, first, c.mItemCount)))
            return fail("condition items outside the table");
        c.mpItems = c.mItemCount ? &g.mConditionItems[first] : nullptr;
    }
    for (u32 i = 0; i < count(T_BRANCH); ++i) {
        u32 n, first;
        if (!span(T_BRANCH, i, T_CONDITION_SET, &n, &first)) return fail("condition sets outside the table");
        g.mBranches[i] = Branch{n, n ? &g.mConditionSets[first] : nullptr};
    }
    for (u32 i = 0; i < count(T_CALL); ++i) {
        const u8* r = rec(T_CALL, i);
        if (!step(rd32(r), &g.mCalls[i].mpCalled) || !step(rd32(r + 4), &g.mCalls[i].mpReturn)) return false;
    }
    for (u32 i = 0; i < count(T_ASSIGNMENT); ++i) {
        const u8* r = rec(T_ASSIGNMENT, i);
        Assignment& a = g.mAssignments[i];
        a.mKind = rd32(r);
        a.mId = rd32(r + 4);
        a.mArg = rd32(r + 8);
        if (!str(rd32(r + 12), &a.mpName)) return false;
    }
    for (u32 i = 0; i < count(T_FLOW_SEQUENCE); ++i) {
        const u8* r = rec(T_FLOW_SEQUENCE, i);
        FlowSequence& f = g.mFlowSequences[i];
        f.mEndArg = rd32(r + 4);
        f.mTrackCount = rd32(r + 8);
        // The tracks are kept as index and count, while the assignments get a pointer. Setup
        // doesn't call resolve() for these tracks: a track names its instance by identifier, and
        // TrackBinding has a descriptor of its own.
        f.mFirstTrack = rd32(r + 12);
        f.mAssignCount = rd32(r + 16);
        f.mEndKind = rd32(r + 20);
        f.mEndOperand = rd32(r + 24);
        if (!step(rd32(r + 28), &f.mpNext)) return false;
        const u32 fa = rd32(r + 32);
        if (!range(T_TRACK, f.mFirstTrack, f.mTrackCount) || !range(T_ASSIGNMENT, fa, f.mAssignCount))
            return fail("flow sequence outside its tables");
        f.mpAssignments = f.mAssignCount ? &g.mAssignments[fa] : nullptr;
    }
    // Execute tracks.
    g.mpExecuteTracks = nullptr;
    if (g.mExecuteCount) {
        const u32 first = w(0x11C);
        if (!range(T_TRACK, first, g.mExecuteCount)) return fail("execute tracks outside the track table");
        g.mpExecuteTracks = &g.mTracks[first];
    }
    return true;
}

bool rGUI::Setup::others() {
    g.mVariables.resize(count(T_VARIABLE));
    for (u32 i = 0; i < count(T_VARIABLE); ++i) {
        const u8* r = rec(T_VARIABLE, i);
        Variable& v = g.mVariables[i];
        v.mId = rd32(r);
        if (!str(rd32(r + 8), &v.mpName)) return false;
        v.mClassId = rd32(r + 12);
        v.mpClass = VxDTI::findById(v.mClassId);
        v.mInit = rd32(r + 16);
        v.mMin = rd32(r + 20);
        v.mMax = rd32(r + 24);
    }
    g.mTextures.resize(count(T_TEXTURE));
    for (u32 i = 0; i < count(T_TEXTURE); ++i) {
        const u8* r = rec(T_TEXTURE, i);
        Texture& t = g.mTextures[i];
        t.mId = rd32(r);
        t.mFlags = rd32(r + 4);
        for (u32 k = 0; k < 4; ++k) t.mPixels[k] = rd16(r + 8 + 2 * k);
        for (u32 k = 0; k < 4; ++k) t.mRect[k] = rdF32(r + 16 + 4 * k);
        t.mpResource = nullptr;
        // The first path may be kNone, in which case acquireResources() skips the texture; the
        // second string has to be present.
        if (!str(rd32(r + 44), &t.mpPath) || !str(rd32(r + 48), &t.mpSecond, false)) return false;
    }
    struct RefTable {
        Table t;
        std::vector<Ref>* out;
    };
    for (RefTable rt :
         {RefTable{T_FONT, &g.mFonts}, RefTable{T_MESSAGE, &g.mMessages}, RefTable{T_CHILD, &g.mChildren}}) {
        rt.out->resize(count(rt.t));
        for (u32 i = 0; i < count(rt.t); ++i) {
            const u8* r = rec(rt.t, i);
            (*rt.out)[i].mId = rd32(r);
            (*rt.out)[i].mpResource = nullptr;
            if (!str(rd32(r + 8), &(*rt.out)[i].mpPath)) return false;
        }
    }
    g.mResources.resize(count(T_RESOURCE));
    for (u32 i = 0; i < count(T_RESOURCE); ++i) {
        const u8* r = rec(T_RESOURCE, i);
        ResourceRef& x = g.mResources[i];
        x.mId = rd32(r);
        x.mClassId = rd32(r + 4);
        x.mpResource = nullptr;
        if (!str(rd32(r + 12), &x.mpPath)) return false;
    }
    g.mAux.resize(count(T_AUX));
    for (u32 i = 0; i < count(T_AUX); ++i) {
        g.mAux[i].mpData = rec(T_AUX, i);
        if (!str(rd32(rec(T_AUX, i) + 48), &g.mAux[i].mpText)) return false;
    }
    if (g.mCounts[T_EMBEDDED] && !mOffset[T_EMBEDDED]) g.mCounts[T_EMBEDDED] = 0;
    return true;
}

bool rGUI::Setup::run() {
    // The order matters: header() sets the table offsets and keys, tracks take key addresses, and
    // animations, instances and flow take addresses of parameters or tracks. The first step to
    // return false ends the run with mpError set.
    if (!header() || !params() || !tracks() || !animations() || !instances() || !flow() || !others()) return false;
    // Keep absent tables' counts at 0 for every later walk.
    for (u32 t = 0; t < kTableCount; ++t)
        if (!mOffset[t]) g.mCounts[t] = 0;
    g.mCounts[T_EMBEDDED] = mOffset[T_EMBEDDED] ? w(0x78) : 0;
    return true;
}

// ---- rGUI ----

rGUI::rGUI() { mAttr = 16; }

rGUI::~rGUI() { rGUI::unload(); }

void rGUI::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addAccessor<VX_TYPE_BOOL, &rGUI::getAlphaMaskProperty, &rGUI::setAlphaMaskProperty>(this, "UseAlphaMask");
    list->addAccessor<VX_TYPE_U32, &rGUI::getBaseZProperty, &rGUI::setBaseZProperty>(this, "BaseZ");
    list->addAccessor<VX_TYPE_U32, &rGUI::getFrameRateModeProperty, &rGUI::setFrameRateModeProperty>(this,
                                                                                                     "FrameRateMode");
    list->addAccessor<VX_TYPE_U32, &rGUI::getLanguageProperty, &rGUI::setLanguageProperty>(this, "LanguageSettingNo");
    list->addAccessor<VX_TYPE_BOOL, &rGUI::get3DProperty, &rGUI::set3DProperty>(this, "3D", VxProperty::ATTR_READONLY);
}

// The two-bit field can hold 3, which reads as 0: state bits 0x20 give 2, while 0x30 give 0.
u32 rGUI::getLanguageSettingNo() const {
    const u32 n = (mStateBits >> 4) & 3;
    return n < 3 ? n : 0;
}

// Can be called on a loaded layout, since the old contents go first. They are gone even if the new
// file fails, which leaves the layout empty.
bool rGUI::load(VxStream* stream) {
    unload();
    if (!stream) return false;
    const u32 size = stream->getSize();
    if (size < kHeaderSize || size >= kMaxImageSize) {
        mpError = "file size out of range";
        return false;
    }
    mpImage = static_cast<u8*>(vxObjectTryAlloc(&rGUI::DTI, size, 16));
    if (!mpImage) return false;
    mImageSize = size;
    if (stream->read(mpImage, size) != size) {
        mpError = "short read";
        unload();
        return false;
    }
    return setup();
}

// Copies the bytes, so the caller may free its buffer afterwards; the decoded tables point into
// the layout's own image.
bool rGUI::loadFromMemory(const u8* data, u32 size) {
    unload();
    if (!data || size < kHeaderSize || size >= kMaxImageSize) {
        mpError = "file size out of range";
        return false;
    }
    mpImage = static_cast<u8*>(vxObjectTryAlloc(&rGUI::DTI, size, 16));
    if (!mpImage) return false;
    mImageSize = size;
    std::memcpy(mpImage, data, size);
    return setup();
}

// Writes back the image as it was read; nothing is encoded from the decoded tables. Without an
// image, or on a short write, the result is false.
bool rGUI::save(VxStream* stream) { return stream && mpImage && stream->write(mpImage, mImageSize) == mImageSize; }

// Shared by both loads, with mpImage and mImageSize already set. Each failure goes through
// unload(), so the layout ends up either complete or empty, and mpError tells why.
bool rGUI::setup() {
    mpError = "";
    if (rd32(mpImage) != kMagic || rd32(mpImage + 4) != kVersion) {
        mpError = "not a layout of this version";
        unload();
        mpError = "not a layout of this version";
        return false;
    }
    mLayoutAttr = rd32(mpImage + 0x0C);
    Setup s(*this);
    if (!s.run()) {
        const char* why = s.mpError ? s.mpError : "bad layout";
        unload();
        mpError = why;
        return false;
    }
    // Resources are requested only after the tables have passed their checks, so a file that fails
    // them loads nothing else.
    acquireResources();
    if (!createEmbeddedObjects()) {
        unload();
        mpError = "embedded objects outside the file";
        return false;
    }
    const u32 vsize = rd32(mpImage + 0x90);
    if (vsize) {
        mpVertexBuffer = new nDraw::VertexBuffer(vsize, nDraw::Buffer::USAGE_DYNAMIC, nullptr);
        void* dst = mpVertexBuffer->map(nDraw::Buffer::MAP_WRITE_DISCARD);
        if (dst) {
            std::memcpy(dst, mpImage + rd32(mpImage + 0x120), vsize);
            mpVertexBuffer->unmap();
        }
    }
    // Set last: bit 0 stands for a layout whose setup has finished, and unload() clears it.
    mStateBits |= 1;
    return true;
}

namespace {
cResource* requestResource(const VxDTI* dti, const char* path, u32 flags) {
    sResource* res = sResource::getInstance();
    return res && path ? res->getResource(dti, path, flags) : nullptr;
}

// The localised resource when it is resident, else the path as stored.
cResource* localised(const VxDTI* dti, const char* path, u32 slot, bool platform) {
    char name[cResource::kPathSize * 4];
    const size_t len = std::strlen(path);
    cResource* r = nullptr;
    // A path that doesn't fit the buffer with its terminator skips localisation. The name is
    // changed in the copy, so the path itself stays as stored for the fallback.
    if (len < sizeof(name)) {
        sGUI* gui = sGUI::getInstance();
        std::memcpy(name, path, len + 1);
        if (gui) gui->localizePath(name, name, slot);
        if (platform) sGUI::normalizePlatformPath(name, name);
        r = requestResource(dti, name, sResource::REQ_LOOKUP);
    }
    return r ? r : requestResource(dti, path, sResource::REQ_LOAD_NOW);
}
}  // namespace

void rGUI::acquireResources() {
    for (Texture& t : mTextures) {
        if (!t.mpPath) continue;
        // The two low flag bits choose the class: 1 asks for a render target texture, the other
        // three values for an ordinary one.
        const VxDTI* dti = (t.mFlags & 3u) == 1 ? &rRenderTargetTexture::DTI : &rTexture::DTI;
        t.mpResource = localised(dti, t.mpPath, 0, true);
    }
    for (Ref& f : mFonts)
        if (f.mpPath) f.mpResource = localised(&rGUIFont::DTI, f.mpPath, 0, true);
    for (Ref& m : mMessages)
        if (m.mpPath) m.mpResource = localised(&rGUIMessage::DTI, m.mpPath, 0, false);
    for (Ref& c : mChildren)
        if (c.mpPath) c.mpResource = requestResource(&rGUI::DTI, c.mpPath, sResource::REQ_LOAD_NOW);
    for (ResourceRef& x : mResources) {
        // The class comes from the file, so it may not be registered. Such an entry also loses its
        // path and then looks like an empty one.
        const VxDTI* dti = VxDTI::findById(x.mClassId);
        if (dti && x.mpPath)
            x.mpResource = requestResource(dti, x.mpPath, sResource::REQ_LOAD_NOW);
        else
            x.mpPath = nullptr;
    }
}

// Builds objects from a stream of words without a fixed record size: class identifier, object
// identifier, then the property values. How many words an object takes follows from its class's
// property list, so changing that list for an embedded class changes how existing files are read.
bool rGUI::createEmbeddedObjects() {
    const u32 n = mCounts[T_EMBEDDED];
    if (n == 0) return true;
    mpEmbeddedObjects = static_cast<VxObject**>(vxObjectTryAlloc(&rGUI::DTI, sizeof(VxObject*) * n, 16));
    if (!mpEmbeddedObjects) return false;
    // Clearing the slots first means unload() can delete the whole array after a failure halfway,
    // as deleting null does nothing.
    std::memset(mpEmbeddedObjects, 0, sizeof(VxObject*) * n);
    mEmbeddedIds.assign(n, kNone);
    u64 at = rd32(mpImage + kTableOffsetBase + 4 * T_EMBEDDED);
    const u32 resourceType = vxCustomPropertyTypeCode("resource");
    auto word = [&](u32* out) {
        if (at + 4 > mImageSize) return false;
        *out = rd32(mpImage + at);
        at += 4;
        return true;
    };
    for (u32 i = 0; i < n; ++i) {
        u32 classId;
        if (!word(&classId)) return false;
        // Class 0 is an empty slot, which still takes a second word, so 8 bytes in all. Its
        // pointer stays null and its identifier kNone.
        if (classId == 0) {
            u32 skip;
            if (!word(&skip)) return false;
            continue;
        }
        // A class that can't be created gives no property list, so the length of its data is
        // unknown and the walk can't find the next object.
        const VxDTI* dti = VxDTI::findById(classId);
        VxObject* object = dti ? dti->newInstance() : nullptr;
        if (!object) break;  // an unknown class ends the walk; the rest stay empty
        // Stored before the remaining reads, so that unload() deletes the object if one of them
        // fails.
        mpEmbeddedObjects[i] = object;
        u32 id;
        if (!word(&id)) return false;
        mEmbeddedIds[i] = id;
        VxPropertyList list;
        object->registerProperties(&list);
        VxProperty* idProp = list.findByName("mId");
        if (idProp) idProp->setInteger(static_cast<s32>(id));
        bool ok = true;
        // Values are stored from the last property to the first, and properties of types not
        // handled here take no words. An object with one U32 and one resource property takes
        // class, identifier, value, resource class and path offset: 5 words, 20 bytes.
        for (VxProperty* p = list.getLast(); p && ok; p = p->getPrev()) {
            const u32 type = p->getType();
            u32 v;
            if (type == VX_TYPE_U32 || type == VX_TYPE_S32) {
                // The comma expression runs the setter after a successful read and yields true
                // whatever the setter does; a failed read short-circuits it and ends the loop.
                ok = word(&v) && (p->setInteger(static_cast<s32>(v)), true);
            } else if (type == VX_TYPE_F32) {
                ok = word(&v) && (p->setF32(static_cast<f32>(v)), true);
            } else if (type == VX_TYPE_COLOR) {
                ok = word(&v) && (p->setColor(v), true);
            } else if (type == resourceType) {
                u32 cls;
                u32 path;
                // Both words are read before the entry can be skipped, which keeps the position
                // right for the next property.
                ok = word(&cls) && word(&path);
                if (!ok || cls == kNone || path == kNone) continue;
                const VxDTI* rdti = VxDTI::findById(cls);
                const u64 sp = static_cast<u64>(rd32(mpImage + kTableOffsetBase + 4 * T_STRING)) + path;
                if (!rdti || sp >= mImageSize || !std::memchr(mpImage + sp, 0, mImageSize - sp)) continue;
                cResource* r =
                    requestResource(rdti, reinterpret_cast<const char*>(mpImage + sp), sResource::REQ_LOAD_NOW);
                // Only setters keep references of their own.
                if (r && p->isAccessor() && p->mpSetter) p->mpSetter(object, &r, 0);
                if (r) r->release();
            }
        }
        list.release();
        if (!ok) return false;
    }
    return true;
}

// Returns the layout to its empty state, and can run on an empty or half built one, as load(),
// failures in setup() and the destructor need. References go first, since they sit in the tables;
// embedded objects go before clearTables(), which zeroes their count; the image goes after the
// tables that point into it.
void rGUI::unload() {
    if (mStateBits & 1u) mStateBits &= ~1u;
    for (Texture& t : mTextures)
        if (t.mpResource) t.mpResource->release();
    for (std::vector<Ref>* v : {&mFonts, &mMessages, &mChildren})
        for (Ref& r : *v)
            if (r.mpResource) r.mpResource->release();
    for (ResourceRef& x : mResources)
        if (x.mpResource) x.mpResource->release();
    if (mpEmbeddedObjects) {
        for (u32 i = 0; i < mCounts[T_EMBEDDED]; ++i) delete mpEmbeddedObjects[i];
        vxObjectFree(&rGUI::DTI, mpEmbeddedObjects);
        mpEmbeddedObjects = nullptr;
        mEmbeddedIds.clear();
    }
    clearTables();
    if (mpImage) vxObjectFree(&rGUI::DTI, mpImage);
    mpImage = nullptr;
    mImageSize = 0;
    if (mpVertexBuffer) mpVertexBuffer->release();
    mpVertexBuffer = nullptr;
}

// The tables hold pointers into one another and into the image, so they are emptied together.
// Zeroing the counts keeps walks over mCounts from running past the emptied vectors.
void rGUI::clearTables() {
    mAnimations.clear();
    mSequences.clear();
    mObjects.clear();
    mObjectSequences.clear();
    mParams.clear();
    mTracks.clear();
    mKeys.clear();
    mTrackTexts.clear();
    mInstances.clear();
    mFlowSteps.clear();
    mFlowSequences.clear();
    mChoices.clear();
    mChoiceTargets.clear();
    mBranches.clear();
    mConditionSets.clear();
    mConditionItems.clear();
    mCalls.clear();
    mAssignments.clear();
    mVariables.clear();
    mTextures.clear();
    mFonts.clear();
    mMessages.clear();
    mChildren.clear();
    mResources.clear();
    mAux.clear();
    mpStartStep = nullptr;
    mpExecuteTracks = nullptr;
    std::memset(mCounts, 0, sizeof(mCounts));
}

// ---- Lookups ----

namespace {
template <class T>
const T* findIn(const std::vector<T>& v, u32 id) {
    // In this linear search the first of several equal identifiers wins; loading doesn't test for
    // duplicates. The pointer returned is valid until unload().
    for (const T& x : v)
        if (x.mId == id) return &x;
    return nullptr;
}
}  // namespace

const rGUI::Animation* rGUI::findAnimation(u32 id) const { return findIn(mAnimations, id); }
const rGUI::Texture* rGUI::findTexture(u32 id) const { return findIn(mTextures, id); }
const rGUI::Ref* rGUI::findFont(u32 id) const { return findIn(mFonts, id); }
const rGUI::Ref* rGUI::findMessage(u32 id) const { return findIn(mMessages, id); }
const rGUI::Ref* rGUI::findChildLayout(u32 id) const { return findIn(mChildren, id); }

VxObject* rGUI::findEmbeddedObject(u32 id) const {
    if (!mpEmbeddedObjects) return nullptr;
    for (u32 i = 0; i < mCounts[T_EMBEDDED] && i < mEmbeddedIds.size(); ++i)
        if (mpEmbeddedObjects[i] && mEmbeddedIds[i] == id) return mpEmbeddedObjects[i];
    return nullptr;
}
