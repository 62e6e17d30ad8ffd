#pragma once
// The GUI system: what all GUI units share. Language slots and the path
// rewriting that picks language-specific resources, the system font slots,
// the ruby settings, the line-wrap rules, the per-class parameter tables
// through which layout values are applied by name, a fixed pool of text
// records, and two triple-buffered vertex and index buffers sub-allocated
// into ranges that GUI objects keep their geometry in.
//
// One instance, reached through getInstance(). The record pool, the range
// lists and the alpha-mask reference are guarded by the system lock (always
// taken: units lay out text and geometry from job workers); the frame
// operations run on the frame thread.

#include <atomic>

#include "engine/core/VxArray.h"
#include "engine/core/cSystem.h"

class cResource;
class rGUI;
class VxDTI;
namespace nDraw {
class VertexBuffer;
class IndexBuffer;
class Texture;
}  // namespace nDraw

namespace nGUI {
struct ParamClass;
struct ParamDesc;
class WrapPoint;

// A record of the GUI system's pool. As a layout code of a message (a run
// of the analysed text): kind, flag bits (0 restore, 1 visible), the next
// code, the run's size, its value (a colour, a count, a float, or a font or
// glyph in mpValue), its position and glyph metrics; event codes carry
// three words in mValue and mArg. As a pass node of a message's draw
// (kinds 22 icon, 23 font page, 24 filter): the page texture in mpValue,
// quads, first vertex, first index, index count and the quads it may hold.
struct MTag {
    u8 mKind;
    u8 mFlag;
    MTag* mpNext;
    f32 mWidth;
    f32 mHeight;
    union {
        u32 mValue;
        f32 mValueF;
    };
    const void* mpValue;
    f32 mX;
    f32 mY;
    f32 mDrawWidth;
    f32 mBearing;
    u32 mArg[2];
    u32 mQuads;
    u32 mFirstVertex;
    u32 mFirstIndex;
    u32 mIndexCount;
    u32 mCapacity;
    void* mpBlock;  // kind 22: a block the record owns
};
constexpr u8 kTagRestore = 0x1;
constexpr u8 kTagVisible = 0x2;
constexpr u32 kTagBlockKind = 22;

// A buffer range, embedded in the object that owns the geometry; the list
// heads have the same form. The offset and the links change under the GUI
// system's lock; the word is atomic, because objects drawn on several job
// threads at once mark and clear their own dirty bits without the lock
// while an allocation under it changes a neighbour's free-after bit.
struct Range {
    static constexpr u32 kSizeMask = 0x00FFFFFF;
    static constexpr u32 kAllocated = 1u << 24;
    static constexpr u32 kDirtyShift = 25;
    static constexpr u32 kDirtyMask = 7u << kDirtyShift;
    static constexpr u32 kPinned = 1u << 28;
    static constexpr u32 kFreeAfter = 1u << 31;

    u32 mOffset = 0;
    std::atomic<u32> mWord{0};
    Range* mpPrev = nullptr;
    Range* mpNext = nullptr;

    u32 size() const { return mWord & kSizeMask; }
    bool isAllocated() const { return (mWord & kAllocated) != 0; }
    u32 dirtyBits() const { return (mWord & kDirtyMask) >> kDirtyShift; }
};
}  // namespace nGUI

class sGUI : public cSystem {
    VX_DTI_DECLARE(sGUI)

public:
    struct Values {
        u32 mTagCount = 4096;
        u32 mVBSize = 131072;
        u32 mIBSize = 16384;
        u32 mWrapPoints = 1;
    };
    static constexpr u32 kFontSlots = 8;
    static constexpr u32 kLanguageSlots = 3;

    // Options bits.
    static constexpr u32 OPT_ICON_FONT_FILTER = 1;
    static constexpr u32 OPT_SYSTEM_FONT = 2;
    static constexpr u32 OPT_COMPACTION = 4;

    // Through the class record: only the empty range lists and wrap points.
    sGUI();
    explicit sGUI(const Values& values);
    ~sGUI() override;

    static sGUI* getInstance() { return sInstance.load(std::memory_order_acquire); }

    void registerProperties(VxPropertyList* list) override;

    // ---- Languages and paths ----
    u32 getLanguage(u32 slot) const { return slot < kLanguageSlots ? mLanguage[slot] : 0; }
    // Values outside 0-21 are ignored.
    void setLanguage(u32 value, u32 slot);
    // Replaces each three-letter language token (delimiters "\\_-." and the
    // digits) by the code of the slot's language. out may be path; out
    // holds at least strlen(path) + 1 bytes.
    void localizePath(char* out, const char* path, u32 slot) const;
    // Replaces each three-letter platform token (delimiters "\\_-.") by "win".
    static void normalizePlatformPath(char* out, const char* path);

    // ---- Fonts ----
    cResource* getFontSlot(u32 n) const { return n < kFontSlots ? mpFontSlot[n] : nullptr; }
    void setFontSlot(cResource* font, u32 n);
    void setIconFont(cResource* font);
    void setRubyFont(cResource* font);
    void setFontFilterResource(rGUI* layout);
    void setRubyRatio(f32 value) { mRubyRatio = value; }
    void setUseIconFontFilter(bool on);
    void setUseSystemFont(bool on);
    bool getUseSystemFont() const { return (mOptions & OPT_SYSTEM_FONT) != 0; }
    // The embedded object of the font-filter layout with the identifier.
    VxObject* findFontFilter(u32 id) const;
    cResource* getIconFont() const { return mpIconFont; }
    cResource* getRubyFont() const { return mpRubyFont; }

    // ---- Parameter tables ----
    const nGUI::ParamClass* getObjectParams() const { return mpObjectParams; }
    const nGUI::ParamClass* getInstanceParams() const { return mpInstanceParams; }
    static const nGUI::ParamClass* findParamTable(const nGUI::ParamClass* table, u32 hash);
    static const nGUI::ParamDesc* findParam(const nGUI::ParamClass* entry, const char* name);

    // ---- Text records ----
    nGUI::MTag* allocTag(u32 kind);
    nGUI::MTag* allocTagChain(u32 n);
    void freeTag(nGUI::MTag* tag);
    void freeTagChain(nGUI::MTag** chain);
    u32 getTagFree() const { return mTagFree; }
    u32 getTagCount() const { return mTagCount; }

    // ---- Buffer ranges ----
    bool allocVertexRange(nGUI::Range* range, u32 size);
    u32 freeVertexRange(nGUI::Range* range);
    bool allocIndexRange(nGUI::Range* range, u32 size);
    u32 freeIndexRange(nGUI::Range* range);
    const nGUI::Range* getVertexRanges() const { return &mVertexRanges; }
    const nGUI::Range* getIndexRanges() const { return &mIndexRanges; }
    u32 getVBFree() const { return mVBFree; }
    u32 getIBFree() const { return mIBFree; }
    u32 getBufferIndex() const { return mBufferIndex; }
    u32 getBufferBit() const { return mBufferBit; }
    u32 getBufferMask() const { return mBufferMask; }
    void* getVertexWrite() const { return mpVertexWrite; }
    nDraw::VertexBuffer* getVertexBuffer(u32 slot) const { return slot < 3 ? mpVertexBuffer[slot] : nullptr; }
    nDraw::IndexBuffer* getIndexBuffer(u32 slot) const { return slot < 3 ? mpIndexBuffer[slot] : nullptr; }
    void* getIndexWrite() const { return mpIndexWrite; }
    // The "Compaction" event: compacts both lists at the next frame start.
    void requestCompaction() { mOptions |= OPT_COMPACTION; }

    // ---- Alpha mask ----
    void acquireAlphaMask();
    void releaseAlphaMask();
    nDraw::Texture* getAlphaMask() const { return mpAlphaMask; }

    // ---- Wrap points and icon names ----
    nGUI::WrapPoint* findWrapPoint(u32 code) const;
    VxArray& getWrapPoints() { return mWrapPointList; }
    struct NameValue {
        const char* mpName;
        s32 mValue;
    };
    // The value of the first equal name of a table ended by a null name;
    // -1 for a null table or no match.
    virtual s32 lookupValue(const char* name, const NameValue* table);

    // ---- Frame ----
    virtual void beginFrame();
    virtual void endFrame();
    void stepFontStreaming();
    // The renderer reset its device: every range is written again.
    void onDeviceReset() { mDeviceReset.store(true, std::memory_order_release); }

    // Hooks.
    virtual void freeBlock(void* block);
    virtual void onTagPoolEmpty();
    virtual void* allocate(size_t size);
    virtual void free(void* p);

    u32 mOptions = 0;
    u32 mLanguage[kLanguageSlots] = {};
    u32 mEnableRubySpace = 1;
    s32 mRubyLineSpace = 0;
    f32 mRubyRatio = 0.5f;
    u32 mVBSize = 0;
    u32 mIBSize = 0;

protected:
    // Where this frame's vertices and indices are written: the mapped
    // buffers of the current slot, or null when they could not be mapped.
    void* mpVertexWrite = nullptr;
    void* mpIndexWrite = nullptr;

private:
    void init();
    bool allocRange(nGUI::Range* head, nGUI::Range* range, u32 size, u32 bufferSize, u32* freeCount);
    u32 freeRange(nGUI::Range* range, u32* freeCount);
    void compact(nGUI::Range* head);
    void markAll(nGUI::Range* head);
    nGUI::ParamClass* buildParamTable(const VxDTI* root);
    void freeParamTable(nGUI::ParamClass* table);
    void addWrapPoint(u32 code);
    void setResourceRef(cResource** slot, cResource* value);

    // Property accessors.
    cResource* getFontSlotProperty(u32 n) const { return getFontSlot(n); }
    u32 getLanguageProperty(u32 slot) const { return getLanguage(slot); }
    void setLanguageProperty(u32 value, u32 slot) { setLanguage(value, slot); }
    bool getUseSystemFontProperty() const { return getUseSystemFont(); }
    void setUseSystemFontProperty(bool on) { setUseSystemFont(on); }
    bool getUseIconFontFilterProperty() const { return (mOptions & OPT_ICON_FONT_FILTER) != 0; }
    void setUseIconFontFilterProperty(bool on) { setUseIconFontFilter(on); }
    u32 languageSlotCount() const { return kLanguageSlots; }
    u32 getUsedTagCount() const { return mTagCount - mTagFree; }
    cResource* getIconFontProperty() const { return mpIconFont; }
    void setIconFontProperty(cResource* const* v) { setIconFont(*v); }
    cResource* getRubyFontProperty() const { return mpRubyFont; }
    void setRubyFontProperty(cResource* const* v) { setRubyFont(*v); }
    cResource* getFontFilterProperty() const;
    void setFontFilterProperty(cResource* const* v);

    static std::atomic<sGUI*> sInstance;

    nDraw::Texture* mpAlphaMask = nullptr;
    cResource* mpFontSlot[kFontSlots] = {};
    cResource* mpStreamingFont = nullptr;
    cResource* mpIconFont = nullptr;
    const NameValue* mpIconNames = nullptr;
    cResource* mpFontFilterResource = nullptr;
    cResource* mpRubyFont = nullptr;
    u32 mTagFree = 0;
    u32 mTagCount = 0;
    nGUI::MTag* mpTagPool = nullptr;
    nGUI::MTag** mpTagFreeStack = nullptr;
    nGUI::ParamClass* mpObjectParams = nullptr;
    nGUI::ParamClass* mpInstanceParams = nullptr;
    u32 mBufferMask = 0;
    u32 mBufferIndex = 0;
    u32 mBufferBit = 1;
    u32 mVBFree = 0;
    nDraw::VertexBuffer* mpVertexBuffer[3] = {};
    nGUI::Range mVertexRanges;
    u32 mIBFree = 0;
    nDraw::IndexBuffer* mpIndexBuffer[3] = {};
    nGUI::Range mIndexRanges;
    VxArray mWrapPointList;
    std::atomic<bool> mDeviceReset{false};
};
