/*
 * Base for reference-counted resources: identity, path, attributes, and a packed flag word changed
 * by compare-and-swap. The word holds the state in bits 0-7, the quality in bits 8-10 and the tag
 * from bit 11 up, so each setter must preserve the others' bits. References go through the
 * sResource manager while one exists, otherwise through the count alone. The loading and saving
 * operations here are only defaults.
 */
#include "engine/core/cResource.h"

#include <atomic>
#include <cstring>

#include "engine/core/VxFile.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"

VX_DTI_DEFINE(cResource, VxObject, VxDTI::ATTR_ABSTRACT);

// The count starts at 1, so the creator already holds a reference and must release it.
cResource::cResource()
    : mSignature(kSignature), mPath{}, mRefCount(1), mAttr(0), mFlagWord(kDefaultQuality << 8), mSize(0), mID(0) {}

cResource::~cResource() { mSignature = 0; }

void cResource::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    constexpr u32 kField = VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE;
    list->addAccessor<VX_TYPE_CSTRING, &cResource::getPathProperty, &cResource::setPathProperty>(this, "mPath", kField);
    list->addMember<VX_TYPE_U64>(this, "mID", &mID, kField);
    list->addMember<VX_TYPE_S32>(this, "mRefCount", &mRefCount, kField);
    list->addMember<VX_TYPE_U32>(this, "mSize", &mSize, kField);
    list->addMember<VX_TYPE_U32>(this, "mAttr", &mAttr, kField);
    list->addAccessor<VX_TYPE_U32, &cResource::getTagProperty, &cResource::setTagProperty>(this, "mTag", kField);
    list->addAccessor<VX_TYPE_U32, &cResource::getStateProperty, &cResource::setStateProperty>(this, "mState", kField);
    // Unlike the fields above, quality is registered without ATTR_NOSAVE.
    list->addAccessor<VX_TYPE_U32, &cResource::getQualityProperty, &cResource::setQualityProperty>(
        this, "mQuality", VxProperty::ATTR_READONLY | VxProperty::ATTR_REFERENCE);
}

// ---- The flag word ----

void cResource::setState(u32 state) {
    u32 old = mFlagWord.load(std::memory_order_relaxed);
    // A failed exchange reloads old, so the new word is rebuilt from the latest value and a
    // concurrent change to quality or tag survives. Example: 0x203 with state 5 becomes 0x205.
    while (!mFlagWord.compare_exchange_weak(old, (old & ~0xFFu) | (state & 0xFFu), std::memory_order_acq_rel)) {}
}

void cResource::setQuality(u32 quality) {
    u32 old = mFlagWord.load(std::memory_order_relaxed);
    // Only three bits are kept, so a quality of 9 is stored as 1.
    while (!mFlagWord.compare_exchange_weak(old, (old & ~0x700u) | ((quality & 7u) << 8), std::memory_order_acq_rel)) {}
}

void cResource::setTag(u32 tag) {
    u32 old = mFlagWord.load(std::memory_order_relaxed);
    // The shift leaves 21 bits for the tag; higher bits are lost. Tag 3 is stored as 0x1800.
    while (!mFlagWord.compare_exchange_weak(old, (old & 0x7FFu) | (tag << 11), std::memory_order_acq_rel)) {}
}

// ---- Other fields ----

bool cResource::setPath(const char* path) {
    const size_t length = path ? std::strlen(path) : 0;
    // A path of exactly kPathSize characters is refused too, as its terminator would not fit.
    // Refusal also clears the previous path, while null sets an empty path and succeeds.
    if (length >= kPathSize) {
        mPath[0] = '\0';
        return false;
    }
    std::memcpy(mPath, path ? path : "", length + 1);
    return true;
}

s32 cResource::getRefCount() const {
    // The count is a plain integer, so concurrent access has to go through atomic_ref. The cast is
    // only for its type; nothing is written.
    return std::atomic_ref<s32>(const_cast<s32&>(mRefCount)).load(std::memory_order_acquire);
}

u32 cResource::getAttr() const { return std::atomic_ref<u32>(const_cast<u32&>(mAttr)).load(std::memory_order_acquire); }

void cResource::addAttr(u32 bits) { std::atomic_ref<u32>(mAttr).fetch_or(bits, std::memory_order_acq_rel); }

// ---- References ----

bool cResource::addRef() {
    if (sResource* manager = sResource::getInstance()) return manager->addRef(this);
    // No manager (after it is gone): the count alone.
    std::atomic_ref<s32> count(mRefCount);
    s32 n = count.load(std::memory_order_acquire);
    do {
        // A count that has reached zero is never raised again, so a dying object cannot be
        // revived.
        if (n <= 0) return false;
    } while (!count.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel));
    return true;
}

void cResource::release() {
    if (sResource* manager = sResource::getInstance()) {
        manager->releaseResource(this);
        return;
    }
    std::atomic_ref<s32> count(mRefCount);
    s32 n = count.load(std::memory_order_acquire);
    do {
        if (n <= 0) return;
    } while (!count.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel));
    // n still holds the value before the decrement: going from 2 to 1 keeps the object, going from
    // 1 to 0 deletes it. Callers must not touch the object after giving up their reference.
    if (n == 1) delete this;
}

// ---- Base operations ----

u64 cResource::getFileTime(const char* path) {
    if (!path) return 0;
    VxFile::FileInfo info;
    if (!info.findNext(path)) return 0;
    // ATTR_NATIVE selects the creation time, so that attribute must be set before asking. A result
    // of 0 means no path or no file found.
    const s64 time = (getAttr() & ATTR_NATIVE) ? info.mCreation : info.mLastWrite;
    return static_cast<u64>(time);
}

const char* cResource::getExtension() const { return ""; }
bool cResource::streamHook(VxStream*) { return false; }
bool cResource::create() { return false; }
// Succeeds by default, unlike its neighbours, so a type with nothing to do after loading is not
// reported as failed.
bool cResource::postLoad() { return true; }
bool cResource::load(VxStream*) { return false; }
bool cResource::save(VxStream*) { return false; }
// Forwards with 0 as the second argument, so the two-argument form decides the result.
bool cResource::saveNative(VxStream* stream) { return saveNative(stream, 0); }
bool cResource::saveNative(VxStream*, u32) { return false; }
void cResource::unload() {}
