/*
 * Holds the state GUI objects share and hands out pieces of it: text records from a fixed pool,
 * and vertex and index space from buffers kept in three copies. Ranges sit in linked lists ordered
 * by offset, with a flag bit marking a gap after an entry. One list describes all three copies, so
 * a change sets one dirty bit per copy. beginFrame picks and maps the next copy, then applies a
 * pending device reset or compaction under the system lock; endFrame unmaps that copy, so the two
 * calls must be paired.
 */
#include "engine/gui/sGUI.h"

#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/gui/cGUIInstance.h"
#include "engine/gui/nGUIParam.h"
#include "engine/gui/nGUIText.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIFont.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/RenderHooks.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"

using nGUI::MTag;
using nGUI::ParamClass;
using nGUI::ParamDesc;
using nGUI::Range;

VX_DTI_DEFINE(sGUI, cSystem, 0);

namespace {

// The renderer tells the GUI of a device reset through its hook.
[[maybe_unused]] const bool kGuiRenderHooks = [] {
    // The instance is looked up when the hook fires, not captured here, because this runs during
    // static initialisation, when no GUI system need exist. The call just raises a flag that
    // beginFrame consumes.
    nRenderHooks::gui().onDeviceReset = [] {
        if (sGUI* gui = sGUI::getInstance()) gui->onDeviceReset();
    };
    return true;
}();

}  // namespace

std::atomic<sGUI*> sGUI::sInstance{nullptr};

namespace {
constexpr u32 kAlphaMaskFormat = 7;

// A head is a range of size 0 at offset 0 with free space after it, so an empty list describes one
// gap spanning the whole buffer. Since the head stays first, every linked range has a predecessor
// and the gap search needs no special case for the front.
void initHead(Range* head) {
    head->mOffset = 0;
    head->mWord = Range::kFreeAfter;
    head->mpPrev = nullptr;
    head->mpNext = nullptr;
}

// Overwrites every three-character token of `path` that `match` accepts
// with `replacement`, at the same place in `out`.
template <class Match>
void rewriteTokens(char* out, const char* path, const char* delimiters, Match match) {
    const size_t length = std::strlen(path);
    // The scan below reads out, not path, so the copy has to come first; memmove allows the two to
    // overlap. Replacements are as long as the tokens, so length stays valid throughout.
    if (out != path) std::memmove(out, path, length + 1);
    // Both inner loops test i or j against length before calling strchr, because strchr also finds
    // the terminating zero and would take the end of the string for a delimiter.
    size_t i = 0;
    while (i < length) {
        while (i < length && std::strchr(delimiters, out[i])) ++i;
        size_t j = i;
        while (j < length && !std::strchr(delimiters, out[j])) ++j;
        // Tokens of other lengths are skipped whole, so match can compare exactly three bytes
        // without a length of its own.
        if (j - i == 3) {
            const char* replacement = match(out + i);
            if (replacement) std::memcpy(out + i, replacement, 3);
        }
        i = j;
    }
}
}  // namespace

// Leaves the pool and both buffers at size 0: allocTag then returns null, range requests fail on
// the free count, and beginFrame skips the null buffers.
sGUI::sGUI() { init(); }

sGUI::sGUI(const Values& values) {
    init();
    // Inside a constructor a virtual call reaches this class's own version, so an override of
    // allocate in a derived class is not used for the pool or the tables.
    mpTagPool = static_cast<MTag*>(allocate(sizeof(MTag) * values.mTagCount));
    mpTagFreeStack = static_cast<MTag**>(allocate(sizeof(MTag*) * values.mTagCount));
    // The counts stay 0 unless both blocks were obtained, which makes the pool look empty instead
    // of letting allocTag index a null stack.
    if (mpTagPool && mpTagFreeStack) {
        // Filled in reverse because records are taken from the top: with 4096 records, entry 4095
        // points at record 0, so the first allocation returns record 0.
        for (u32 i = 0; i < values.mTagCount; ++i) mpTagFreeStack[i] = &mpTagPool[values.mTagCount - 1 - i];
        mTagFree = mTagCount = values.mTagCount;
    }
    mVBSize = values.mVBSize;
    mIBSize = values.mIBSize;
    for (u32 i = 0; i < 3; ++i) {
        mpVertexBuffer[i] = new nDraw::VertexBuffer(mVBSize, nDraw::Buffer::USAGE_DYNAMIC, nullptr);
        mpIndexBuffer[i] = new nDraw::IndexBuffer(mIBSize, nDraw::Buffer::USAGE_DYNAMIC, nullptr);
        // After the loop the mask is 7, one bit per copy. Shifted by kDirtyShift it marks a range
        // as stale in all three.
        mBufferMask |= 1u << i;
    }
    mVBFree = mVBSize;
    mIBFree = mIBSize;
    // Needs init to have run: building a table creates temporary GUI objects, and the instance is
    // already published for them by then. An unknown class name gives a null table, which
    // findParamTable accepts.
    mpObjectParams = buildParamTable(VxDTI::findByName("cGUIObject"));
    mpInstanceParams = buildParamTable(&cGUIInstance::DTI);
    if (values.mWrapPoints == 1) {
        addWrapPoint('.');
        addWrapPoint('\t');
        addWrapPoint(' ');
    }
}

void sGUI::init() {
    setLockAlways(true);
    mWrapPointList.mAutoDelete = true;
    initHead(&mVertexRanges);
    initHead(&mIndexRanges);
    // Stored last with release order, so a thread that gets the pointer through getInstance also
    // sees the list heads set up.
    sInstance.store(this, std::memory_order_release);
}

sGUI::~sGUI() {
    freeParamTable(mpObjectParams);
    freeParamTable(mpInstanceParams);
    if (mpAlphaMask) mpAlphaMask->release();
    for (cResource*& font : mpFontSlot) setResourceRef(&font, nullptr);
    setResourceRef(&mpRubyFont, nullptr);
    setResourceRef(&mpIconFont, nullptr);
    setResourceRef(&mpFontFilterResource, nullptr);
    for (u32 i = 0; i < 3; ++i) {
        if (mpVertexBuffer[i]) mpVertexBuffer[i]->release();
        if (mpIndexBuffer[i]) mpIndexBuffer[i]->release();
    }
    // Within this class free means the virtual member below, not the C library function, and it
    // ignores null.
    free(mpTagPool);
    free(mpTagFreeStack);
    sGUI* self = this;
    // Clears the pointer only if it still names this object, so a newer instance stays registered.
    // The exchange needs a variable because it writes the current value back on failure.
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    mWrapPointList.deleteAll(true);
}

void sGUI::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addIndexedAccessor<VX_TYPE_U32, &sGUI::getLanguageProperty, &sGUI::setLanguageProperty,
                             &sGUI::languageSlotCount>(this, "Language");
    list->addMember<VX_TYPE_CLASS>(this, "mWrapPointList", &mWrapPointList);
    {
        VxProperty p;
        // The property's value is the resource pointer itself: the getter stores it in scratch,
        // which must have room for one pointer, and the setter copies it out of value.
        p.initAccessorCustom(
            this, "FontSlot", "resource",
            [](VxObject* o, void* scratch, u32 index) -> const void* {
                *static_cast<cResource**>(scratch) = static_cast<sGUI*>(o)->getFontSlot(index);
                return scratch;
            },
            [](VxObject* o, const void* value, u32 index) {
                cResource* font;
                std::memcpy(&font, value, sizeof(font));
                static_cast<sGUI*>(o)->setFontSlot(font, index);
            },
            VxProperty::ATTR_INDEXED, [](VxObject*) -> u32 { return kFontSlots; }, nullptr);
        list->add(p);
    }
    list->addAccessorCustom<&sGUI::getIconFontProperty, &sGUI::setIconFontProperty>(this, "IconFont", "resource");
    list->addAccessor<VX_TYPE_BOOL, &sGUI::getUseSystemFontProperty, &sGUI::setUseSystemFontProperty>(this,
                                                                                                      "UseSystemFont");
    list->addAccessorCustom<&sGUI::getRubyFontProperty, &sGUI::setRubyFontProperty>(this, "RubyFont", "resource");
    list->addMember<VX_TYPE_S32>(this, "RubyLineSpace", &mRubyLineSpace);
    list->addMember<VX_TYPE_F32>(this, "RubyRatio", &mRubyRatio);
    list->addMember<VX_TYPE_U32>(this, "EnableRubySpace", &mEnableRubySpace);
    list->addAccessorCustom<&sGUI::getFontFilterProperty, &sGUI::setFontFilterProperty>(this, "mpFontFilterResource",
                                                                                        "resource");
    list->addAccessor<VX_TYPE_BOOL, &sGUI::getUseIconFontFilterProperty, &sGUI::setUseIconFontFilterProperty>(
        this, "UseIconFontFilter");
    // The free count doubles as the top of the free stack. With 4096 records and 4000 free, this
    // shows 4000 and UseTempMTagCount shows 96.
    list->addMember<VX_TYPE_U32>(this, "TempMTagOffset", &mTagFree, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "TempMTagBufferCount", &mTagCount, VxProperty::ATTR_READONLY);
    list->addAccessor<VX_TYPE_U32, &sGUI::getUsedTagCount>(this, "UseTempMTagCount", VxProperty::ATTR_READONLY);
    list->addEvent<&sGUI::requestCompaction>(this, "Compaction");
    constexpr u32 kSizeAttr = 0x3;
    list->addMember<VX_TYPE_U32>(this, "VBSize", &mVBSize, kSizeAttr);
    list->addMember<VX_TYPE_U32>(this, "VBBlankSize", &mVBFree, kSizeAttr);
    list->addMember<VX_TYPE_U32>(this, "IBSize", &mIBSize, kSizeAttr);
    list->addMember<VX_TYPE_U32>(this, "IBBlankSize", &mIBFree, kSizeAttr);
}

// ---- Languages and paths ----

void sGUI::setLanguage(u32 value, u32 slot) {
    // Both arguments are unsigned, so a negative value converted on the way in becomes huge and is
    // ignored too.
    if (slot < kLanguageSlots && value < nGUI::kLanguageCount) mLanguage[slot] = value;
}

void sGUI::localizePath(char* out, const char* path, u32 slot) const {
    const char* code = nGUI::getLanguageCode(getLanguage(slot));
    // Digits are delimiters here, so a language code directly followed by a number is still a
    // token of its own. Any known language's code is replaced, not just that of one source
    // language.
    rewriteTokens(out, path, "\\_-.0123456789", [code](const char* token) -> const char* {
        if (!code) return nullptr;
        for (u32 i = 0; i < nGUI::kLanguageCount; ++i)
            if (std::memcmp(token, nGUI::getLanguageCode(i), 3) == 0) return code;
        return nullptr;
    });
}

void sGUI::normalizePlatformPath(char* out, const char* path) {
    static constexpr const char* kPlatforms[] = {"win", "pf1", "pf2", "pf3", "pf4", "pf5"};
    // Digits must not be delimiters here, because they are part of the platform names: splitting
    // at them would cut "pf3" down to "pf". For example, "gui\pf3\menu_pf1.tex" becomes
    // "gui\win\menu_win.tex", while "gui" and "tex" match no platform and stay.
    rewriteTokens(out, path, "\\_-.", [](const char* token) -> const char* {
        for (const char* p : kPlatforms)
            if (std::memcmp(token, p, 3) == 0) return "win";
        return nullptr;
    });
}

// ---- Fonts ----

void sGUI::setResourceRef(cResource** slot, cResource* value) {
    if (*slot == value) return;
    // The new reference is taken before the old one is dropped, so a value kept alive only through
    // the old resource survives the swap. Null is allowed on either side.
    if (value) value->addRef();
    if (*slot) (*slot)->release();
    *slot = value;
}

void sGUI::setFontSlot(cResource* font, u32 n) {
    if (n < kFontSlots) setResourceRef(&mpFontSlot[n], font);
}
void sGUI::setIconFont(cResource* font) { setResourceRef(&mpIconFont, font); }
void sGUI::setRubyFont(cResource* font) { setResourceRef(&mpRubyFont, font); }
void sGUI::setFontFilterResource(rGUI* layout) { setResourceRef(&mpFontFilterResource, layout); }
cResource* sGUI::getFontFilterProperty() const { return mpFontFilterResource; }
void sGUI::setFontFilterProperty(cResource* const* v) {
    cResource* r = *v;
    // findFontFilter casts this resource to rGUI without a check, so other types are refused here
    // and the previous filter stays. Null passes and clears the filter.
    if (r && !r->isKindOf(&rGUI::DTI)) return;
    setResourceRef(&mpFontFilterResource, r);
}

void sGUI::setUseIconFontFilter(bool on) {
    mOptions = on ? (mOptions | OPT_ICON_FONT_FILTER) : (mOptions & ~OPT_ICON_FONT_FILTER);
}

void sGUI::setUseSystemFont(bool on) {
    if (on == getUseSystemFont()) return;
    mOptions = on ? (mOptions | OPT_SYSTEM_FONT) : (mOptions & ~OPT_SYSTEM_FONT);
}

VxObject* sGUI::findFontFilter(u32 id) const {
    if (!mpFontFilterResource) return nullptr;
    return static_cast<rGUI*>(mpFontFilterResource)->findEmbeddedObject(id);
}

// ---- Parameter tables ----

namespace {
// Classes at and below `dti` that are not abstract, in class-tree order.
void countClasses(const VxDTI* dti, u32* count) {
    if (!dti->isAbstract()) ++*count;
    for (const VxDTI* c = dti->getChild(); c; c = c->getNext()) countClasses(c, count);
}

// buildParamTable uses this test both to count and to fill. The two passes must agree, or the
// descriptor array would be overrun.
bool offeredAsParam(const VxProperty* p) {
    const u32 type = p->getType();
    if (type == VX_TYPE_GROUP || type == VX_TYPE_PAGEBEGIN || type == VX_TYPE_PAGEEND || type == VX_TYPE_GROUPEND)
        return false;
    return !p->hasAttr(VxProperty::ATTR_READONLY | VxProperty::ATTR_NOGUI);
}
}  // namespace

// Makes one entry per non-abstract class at or below root, by creating a temporary object of each
// class and reading the properties it registers. The array ends with an entry whose hash is 0,
// hence count + 1; lookups and freeParamTable stop there. Returns null when there is no root, no
// concrete class or no memory.
ParamClass* sGUI::buildParamTable(const VxDTI* root) {
    if (!root) return nullptr;
    u32 count = 0;
    countClasses(root, &count);
    if (count == 0) return nullptr;
    auto* table = static_cast<ParamClass*>(allocate(sizeof(ParamClass) * (count + 1)));
    if (!table) return nullptr;
    u32 n = 0;
    auto fill = [&](const VxDTI* dti) {
        ParamClass& entry = table[n++];
        entry.mHash = dti->getId();
        entry.mCount = 0;
        entry.mpDescs = nullptr;
        VxObject* temp = dti->newInstance();
        // The entry was already set to zero descriptors, so a class that cannot be instantiated
        // still has a valid, empty entry.
        if (!temp) return;
        VxPropertyList list;
        temp->registerProperties(&list);
        u32 wanted = 0;
        for (VxProperty* p = list.getLast(); p; p = p->getPrev())
            if (offeredAsParam(p)) ++wanted;
        if (wanted) {
            entry.mpDescs = static_cast<ParamDesc*>(allocate(sizeof(ParamDesc) * wanted));
            if (entry.mpDescs) {
                for (VxProperty* p = list.getLast(); p; p = p->getPrev()) {
                    if (!offeredAsParam(p)) continue;
                    ParamDesc* d = new (&entry.mpDescs[entry.mCount++]) ParamDesc();
                    d->mType = p->getType();
                    d->mExtra = p->getType() == VX_TYPE_EVENT32 ? static_cast<u16>(p->mArgument) : 0;
                    d->mpName = p->getName();
                    d->mRecord = *p;
                    // The record outlives the temporary object it was taken from, so its owner
                    // pointer is cleared.
                    d->mRecord.mpOwner = nullptr;
                    d->mMember = !p->isAccessor() && p->getType() != VX_TYPE_EVENT && p->getType() != VX_TYPE_EVENT32;
                    // Turns an address inside the temporary object into an offset, which holds for
                    // other objects of the class: a member 64 bytes into the object gives 64.
                    // Accessors and events have no such storage and get 0.
                    d->mOffset = d->mMember ? static_cast<u8*>(p->mpAddress) - reinterpret_cast<u8*>(temp) : 0;
                }
            }
        }
        // Released before the object is deleted, because the properties hold addresses inside it.
        list.release();
        delete temp;
    };
    // Pre-order over the class tree, children in list order.
    const VxDTI* node = root;
    while (node) {
        if (!node->isAbstract()) fill(node);
        if (node->getChild()) {
            node = node->getChild();
            continue;
        }
        while (node && node != root && !node->getNext()) node = node->getParent();
        // The climb stops at root, so root's own siblings are never visited. This must cover the
        // same classes as countClasses, which sized the table.
        if (!node || node == root) break;
        node = node->getNext();
    }
    table[n].mHash = 0;
    table[n].mCount = 0;
    table[n].mpDescs = nullptr;
    return table;
}

void sGUI::freeParamTable(ParamClass* table) {
    if (!table) return;
    for (ParamClass* e = table; e->mHash != 0; ++e) free(e->mpDescs);
    free(table);
}

const ParamClass* sGUI::findParamTable(const ParamClass* table, u32 hash) {
    if (!table) return nullptr;
    for (; table->mHash != 0; ++table)
        if (table->mHash == hash) return table;
    return nullptr;
}

const ParamDesc* sGUI::findParam(const ParamClass* entry, const char* name) {
    if (!entry || !name) return nullptr;
    for (u32 i = 0; i < entry->mCount; ++i)
        if (std::strcmp(entry->mpDescs[i].mpName, name) == 0) return &entry->mpDescs[i];
    return nullptr;
}

// ---- Text records ----

MTag* sGUI::allocTag(u32 kind) {
    MTag* tag = nullptr;
    {
        VxSystemLock::Guard guard(getLock());
        if (mTagFree) tag = mpTagFreeStack[--mTagFree];
    }
    if (!tag) {
        // Called after the guard has gone out of scope, so an override does not run with the
        // system lock held by this function.
        onTagPoolEmpty();
        return nullptr;
    }
    std::memset(static_cast<void*>(tag), 0, sizeof(MTag));
    tag->mKind = static_cast<u8>(kind);
    return tag;
}

MTag* sGUI::allocTagChain(u32 n) {
    MTag* first = nullptr;
    {
        // Only the taking happens under the lock; the records are cleared
        // and linked after it.
        VxSystemLock::Guard guard(getLock());
        // All or nothing: asking for 5 records with 4 free takes none and returns null. A request
        // for 0 also returns null, but without calling the empty-pool hook.
        if (n != 0 && mTagFree >= n) {
            MTag* last = nullptr;
            for (u32 i = 0; i < n; ++i) {
                MTag* tag = mpTagFreeStack[--mTagFree];
                tag->mpNext = nullptr;
                if (last)
                    last->mpNext = tag;
                else
                    first = tag;
                last = tag;
            }
        }
    }
    if (!first) {
        if (n != 0) onTagPoolEmpty();
        return nullptr;
    }
    for (MTag* tag = first; tag;) {
        // memset wipes the link too, so it is saved first and put back afterwards. The kind is
        // left at 0 for the caller to set.
        MTag* next = tag->mpNext;
        std::memset(static_cast<void*>(tag), 0, sizeof(MTag));
        tag->mpNext = next;
        tag = next;
    }
    return first;
}

void sGUI::freeTag(MTag* tag) {
    if (!tag) return;
    // An owned block must go back before the record does, because the next allocTag clears the
    // record and the pointer would be lost. freeBlock is virtual and runs before the lock is
    // taken.
    if (tag->mKind == nGUI::kTagBlockKind && tag->mpBlock) {
        freeBlock(tag->mpBlock);
        tag->mpBlock = nullptr;
    }
    VxSystemLock::Guard guard(getLock());
    // The bound keeps the stack from growing past its mTagCount entries.
    if (mTagFree < mTagCount) mpTagFreeStack[mTagFree++] = tag;
}

void sGUI::freeTagChain(MTag** chain) {
    // The owned blocks first, then the whole chain under one lock.
    for (MTag* tag = *chain; tag; tag = tag->mpNext) {
        if (tag->mKind == nGUI::kTagBlockKind && tag->mpBlock) {
            freeBlock(tag->mpBlock);
            tag->mpBlock = nullptr;
        }
    }
    {
        VxSystemLock::Guard guard(getLock());
        MTag* tag = *chain;
        while (tag) {
            MTag* next = tag->mpNext;
            if (mTagFree < mTagCount) mpTagFreeStack[mTagFree++] = tag;
            tag = next;
        }
    }
    *chain = nullptr;
}

// ---- Buffer ranges ----

bool sGUI::allocRange(Range* head, Range* range, u32 size, u32 bufferSize, u32* freeCount) {
    VxSystemLock::Guard guard(getLock());
    if (range->isAllocated()) {
        if (range->size() == size) {
            // Same size keeps the same place, but the caller is expected to have new contents, so
            // every copy is marked for rewriting.
            range->mWord = (range->mWord & ~Range::kDirtyMask) | (mBufferMask << Range::kDirtyShift);
            return true;
        }
        // The old space is given up before the new size is tried, so a failed resize leaves the
        // object with no range at all.
        freeRange(range, freeCount);
    }
    // The size shares a word with the flags and must fit in the low 24 bits.
    if (size == 0 || size >= Range::kSizeMask) {
        range->mWord &= ~Range::kAllocated;
        return false;
    }
    // freeCount is the sum of all gaps, so passing this test does not promise a fit: two separate
    // gaps of 50 cannot hold 80 until compaction joins them.
    if (*freeCount >= size) {
        for (Range* r = head; r; r = r->mpNext) {
            if (!(r->mWord & Range::kFreeAfter)) continue;
            const u32 start = r->mOffset + r->size();
            const u32 end = r->mpNext ? r->mpNext->mOffset : bufferSize;
            if (end < start || end - start < size) continue;
            range->mOffset = start;
            range->mWord = size | Range::kAllocated | (mBufferMask << Range::kDirtyShift);
            // In an empty buffer of 131072, a request for 100 gets offset 0, and this flag then
            // stands for the remaining gap from 100 to 131072. An exact fit leaves it clear.
            if (end - start > size) range->mWord |= Range::kFreeAfter;
            // The range now begins where the gap did, so nothing free is left directly after r.
            r->mWord &= ~Range::kFreeAfter;
            range->mpPrev = r;
            range->mpNext = r->mpNext;
            if (r->mpNext) r->mpNext->mpPrev = range;
            r->mpNext = range;
            *freeCount -= size;
            return true;
        }
    }
    range->mWord &= ~Range::kAllocated;
    return false;
}

// Takes no lock itself; its callers already hold it. Returns the size given back, or 0 if the
// range was not allocated.
u32 sGUI::freeRange(Range* range, u32* freeCount) {
    if (!range->isAllocated()) return 0;
    const u32 size = range->size();
    range->mWord &= ~Range::kAllocated;
    if (range->mpPrev) {
        // The predecessor inherits the space and joins it with any gap on either side. If it ends
        // at 100 and the freed range covered 100 to 150 with a gap up to 200, the gap now reads
        // 100 to 200.
        range->mpPrev->mWord |= Range::kFreeAfter;
        range->mpPrev->mpNext = range->mpNext;
    }
    if (range->mpNext) range->mpNext->mpPrev = range->mpPrev;
    range->mpPrev = range->mpNext = nullptr;
    *freeCount += size;
    return size;
}

bool sGUI::allocVertexRange(Range* range, u32 size) {
    return allocRange(&mVertexRanges, range, size, mVBSize, &mVBFree);
}
u32 sGUI::freeVertexRange(Range* range) {
    VxSystemLock::Guard guard(getLock());
    return freeRange(range, &mVBFree);
}
bool sGUI::allocIndexRange(Range* range, u32 size) { return allocRange(&mIndexRanges, range, size, mIBSize, &mIBFree); }
u32 sGUI::freeIndexRange(Range* range) {
    VxSystemLock::Guard guard(getLock());
    return freeRange(range, &mIBFree);
}

// Slides ranges down over the gaps in one pass, carrying the free space towards the end. With a
// range ending at 100 and the next at 150, the next moves to 100 and the 50 free units follow it.
// A pinned range stays put, and so does the gap before it. Free counts do not change. The caller
// holds the lock.
void sGUI::compact(Range* head) {
    for (Range* r = head; r; r = r->mpNext) {
        Range* next = r->mpNext;
        if (!(r->mWord & Range::kFreeAfter) || !next || (next->mWord & Range::kPinned)) continue;
        next->mOffset = r->mOffset + r->size();
        r->mWord &= ~Range::kFreeAfter;
        // The data itself is not moved, so a shifted range must be written again at its new offset
        // in every copy.
        next->mWord |= Range::kFreeAfter | (mBufferMask << Range::kDirtyShift);
    }
}

void sGUI::markAll(Range* head) {
    // Starts after the head, which has no geometry to rewrite.
    for (Range* r = head->mpNext; r; r = r->mpNext) r->mWord |= mBufferMask << Range::kDirtyShift;
}

// ---- Alpha mask ----

void sGUI::acquireAlphaMask() {
    VxSystemLock::Guard guard(getLock());
    if (mpAlphaMask) {
        mpAlphaMask->addRef();
        return;
    }
    sRender* render = sRender::getInstance();
    const u32 w = render ? render->mScreenSize.w : 1280;
    const u32 h = render ? render->mScreenSize.h : 720;
    mpAlphaMask =
        new nDraw::Texture(w, h, 1, 1, kAlphaMaskFormat, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr, nullptr);
}

void sGUI::releaseAlphaMask() {
    VxSystemLock::Guard guard(getLock());
    if (!mpAlphaMask) return;
    // Read before the release, because dropping the last reference may destroy the texture.
    // Clearing the pointer afterwards makes the next acquire create a new one.
    const bool last = mpAlphaMask->getRefCount() < 2;
    mpAlphaMask->release();
    if (last) mpAlphaMask = nullptr;
}

// ---- Wrap points and lookups ----

void sGUI::addWrapPoint(u32 code) {
    // Keeps one entry per code, as findWrapPoint returns just the first match.
    if (findWrapPoint(code)) return;
    mWrapPointList.push(new nGUI::WrapPoint(code, true, true));
}

nGUI::WrapPoint* sGUI::findWrapPoint(u32 code) const {
    for (u32 i = 0; i < mWrapPointList.getLength(); ++i) {
        auto* w = static_cast<nGUI::WrapPoint*>(mWrapPointList.get(i));
        if (w && w->mCode == code) return w;
    }
    return nullptr;
}

s32 sGUI::lookupValue(const char* name, const NameValue* table) {
    if (!table || !name) return -1;
    for (; table->mpName; ++table)
        if (std::strcmp(table->mpName, name) == 0) return table->mValue;
    return -1;
}

// ---- Frame ----

void sGUI::beginFrame() {
    // The index runs 1, 2, 0, 1 and so on, starting from 0 at construction. mBufferBit is the
    // matching dirty bit, so both must change together.
    mBufferIndex = (mBufferIndex + 1) % 3;
    mBufferBit = 1u << mBufferIndex;
    mpVertexWrite = mpVertexBuffer[mBufferIndex]
        ? mpVertexBuffer[mBufferIndex]->map(nDraw::Buffer::MAP_WRITE_NO_OVERWRITE)
        : nullptr;
    mpIndexWrite =
        mpIndexBuffer[mBufferIndex] ? mpIndexBuffer[mBufferIndex]->map(nDraw::Buffer::MAP_WRITE_NO_OVERWRITE) : nullptr;
    VxSystemLock::Guard guard(getLock());
    // exchange reads and clears the flag in one step, so a reset reported after this point is kept
    // for the next frame.
    if (mDeviceReset.exchange(false, std::memory_order_acq_rel)) {
        markAll(&mVertexRanges);
        markAll(&mIndexRanges);
    }
    if (mOptions & OPT_COMPACTION) {
        compact(&mVertexRanges);
        compact(&mIndexRanges);
        mOptions &= ~OPT_COMPACTION;
    }
}

void sGUI::endFrame() {
    // Tests the mapped pointers, not the buffers, so a failed map is not unmapped. Clearing them
    // afterwards leaves no write address between frames.
    if (mpVertexWrite) mpVertexBuffer[mBufferIndex]->unmap();
    if (mpIndexWrite) mpIndexBuffer[mBufferIndex]->unmap();
    mpVertexWrite = nullptr;
    mpIndexWrite = nullptr;
}

// Works on the head of a linked queue of fonts and unlinks it once updatePageLoading returns true.
// At most one font is advanced per call; the next waits for a later call.
void sGUI::stepFontStreaming() {
    auto* font = static_cast<rGUIFont*>(mpStreamingFont);
    if (font && font->updatePageLoading()) {
        mpStreamingFont = font->mpNextStreaming;
        font->mpNextStreaming = nullptr;
    }
}

// ---- Hooks ----

void sGUI::freeBlock(void* block) { free(block); }
void sGUI::onTagPoolEmpty() {}
void* sGUI::allocate(size_t size) { return vxObjectTryAlloc(&sGUI::DTI, size, 16); }
void sGUI::free(void* p) {
    if (p) vxObjectFree(&sGUI::DTI, p);
}
