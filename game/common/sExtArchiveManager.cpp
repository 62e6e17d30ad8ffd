/*
 * Loads archives one at a time in order of priority and shares them between callers by name.
 * request() puts an entry on the pending list and returns its number, which is the key for find(),
 * isLoaded() and release(). update() has to be called repeatedly: it moves finished entries to the
 * loaded list and then starts the next one. An entry belongs to the list that holds it, and its
 * destructor releases the archive. The constructor publishes the manager for getInstance().
 */
#include "game/common/sExtArchiveManager.h"

#include <atomic>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"

VX_DTI_DEFINE(sExtArchiveManager, cSystem, 0);
VX_DTI_DEFINE_NAMED(sExtArchiveManager::cArchiveInfo, "sExtArchiveManager::cArchiveInfo", VxObject, 0);

namespace {

std::atomic<sExtArchiveManager*> gArchiveManager{nullptr};

// Names longer than this are not archive paths of the game.
bool usableName(const char* name) {
    if (!name || !name[0]) return false;
    // A name must leave room for its terminator. The entry would otherwise store a shortened copy,
    // and findByName() would not match the full name on the next request.
    return std::strlen(name) < sExtArchiveManager::kNameSize;
}

}  // namespace

// ---- cArchiveInfo ----

sExtArchiveManager::cArchiveInfo::cArchiveInfo(const char* name, u32 priority, u32 requestNo)
    : mPriority(priority), mRequestNo(requestNo) {
    // Copies at most kNameSize - 1 characters, so the last byte of mName is not written here.
    if (name) std::strncpy(mName, name, kNameSize - 1);
}

sExtArchiveManager::cArchiveInfo::~cArchiveInfo() {
    if (mpArchive) mpArchive->release();
}

void sExtArchiveManager::cArchiveInfo::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "読み込み優先度", &mPriority);
    list->addMember<VX_TYPE_U32>(this, "要求番号", &mRequestNo);
    list->addMember<VX_TYPE_U32>(this, "参照カウンタ", &mRefCount);
}

// ---- sExtArchiveManager ----

sExtArchiveManager::sExtArchiveManager() { gArchiveManager.store(this, std::memory_order_release); }

sExtArchiveManager::~sExtArchiveManager() {
    {
        VxSystemLock::Guard hold(getLock());
        // Each entry's destructor lets its archive go.
        mLoaded.deleteAll(true);
        mPending.deleteAll(true);
    }
    // The global pointer is cleared only if it still refers to this object; a manager constructed
    // later stays published. The exchange needs a variable it can overwrite, hence the local copy.
    sExtArchiveManager* self = this;
    gArchiveManager.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

sExtArchiveManager* sExtArchiveManager::getInstance() { return gArchiveManager.load(std::memory_order_acquire); }

// The next new entry gets number 1 again. Numbers are the lookup key, so this needs empty lists;
// an entry still holding number 1 would otherwise share it.
void sExtArchiveManager::resetRequestCount() { mRequestCount = 0; }

void sExtArchiveManager::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "アーカイブ管理番号", &mRequestCount);
}

sExtArchiveManager::cArchiveInfo* sExtArchiveManager::infoAt(const VxArray& list, u32 index) {
    VxObject* object = list.get(index);
    // The cast is unchecked and relies on both lists receiving nothing but cArchiveInfo objects.
    // An empty slot is passed on as null.
    return object ? static_cast<cArchiveInfo*>(object) : nullptr;
}

s32 sExtArchiveManager::indexOfNumber(const VxArray& list, u32 requestNo) {
    for (u32 i = 0; i < list.getLength(); ++i) {
        const cArchiveInfo* info = infoAt(list, i);
        if (info && info->mRequestNo == requestNo) return static_cast<s32>(i);
    }
    return -1;
}

sExtArchiveManager::cArchiveInfo* sExtArchiveManager::findByName(const VxArray& list, const char* name) {
    for (u32 i = 0; i < list.getLength(); ++i) {
        cArchiveInfo* info = infoAt(list, i);
        if (info && std::strcmp(info->mName, name) == 0) return info;
    }
    return nullptr;
}

const sExtArchiveManager::cArchiveInfo* sExtArchiveManager::getPending(u32 index) const {
    return infoAt(mPending, index);
}

const sExtArchiveManager::cArchiveInfo* sExtArchiveManager::getLoaded(u32 index) const {
    return infoAt(mLoaded, index);
}

const sExtArchiveManager::cArchiveInfo* sExtArchiveManager::find(u32 requestNo) const {
    // Zero is what request() returns for a refused name, so it never identifies an entry.
    if (requestNo == 0) return nullptr;
    s32 index = indexOfNumber(mPending, requestNo);
    if (index >= 0) return infoAt(mPending, static_cast<u32>(index));
    index = indexOfNumber(mLoaded, requestNo);
    return index >= 0 ? infoAt(mLoaded, static_cast<u32>(index)) : nullptr;
}

u32 sExtArchiveManager::request(const char* name, u32 priority) {
    if (!usableName(name)) return 0;
    VxSystemLock::Guard hold(getLock());
    // Both lists are searched, so a name has one entry whether it is waiting or loaded. A repeated
    // request returns the same number and raises the count; its priority is ignored and the entry
    // keeps the first one.
    cArchiveInfo* info = findByName(mPending, name);
    if (!info) info = findByName(mLoaded, name);
    if (info) {
        ++info->mRefCount;
        return info->mRequestNo;
    }
    // Zero marks "no request" for the lists, so the count skips it when
    // it wraps.
    if (++mRequestCount == 0) ++mRequestCount;
    mPending.push(new cArchiveInfo(name, priority, mRequestCount));
    return mRequestCount;
}

// Also true for an entry that startNext() moved over without a resource, so true does not promise
// an archive.
bool sExtArchiveManager::isLoaded(u32 requestNo) const {
    if (requestNo == 0) return false;
    if (indexOfNumber(mPending, requestNo) >= 0) return false;
    return indexOfNumber(mLoaded, requestNo) >= 0;
}

void sExtArchiveManager::release(u32 requestNo) {
    if (requestNo == 0) return;
    const s32 index = indexOfNumber(mLoaded, requestNo);
    if (index < 0) return;
    VxSystemLock::Guard hold(getLock());
    cArchiveInfo* info = infoAt(mLoaded, static_cast<u32>(index));
    // The test keeps the unsigned count from wrapping below 0. While other users remain, the entry
    // stays in the list.
    if (info->mRefCount > 0) --info->mRefCount;
    if (info->mRefCount > 0) return;
    // Taken out of the list before the delete, so the list does not keep a pointer to a freed
    // entry.
    mLoaded.erase(static_cast<u32>(index));
    delete info;  // lets the archive go
}

// Moves the pending entries whose load has finished to the loaded list, in
// order; false when one is still loading, which ends this frame's step.
bool sExtArchiveManager::retireFinished() {
    // The index advances only past entries that stay. After an erase the next entry has moved into
    // slot i: with A and B both finished, A leaves slot 0 and B is then examined there.
    for (u32 i = 0; i < mPending.getLength();) {
        cArchiveInfo* info = infoAt(mPending, i);
        if (!info->mLoading || !info->mpArchive) {
            ++i;
            continue;
        }
        if (info->mpArchive->isPending()) return false;
        info->mLoading = false;
        // erase() takes the pointer out without deleting the entry, which the loaded list takes
        // over on the next line.
        mPending.erase(i);
        mLoaded.push(info);
    }
    return true;
}

// Queues the highest-priority pending archive, the earliest among equals.
void sExtArchiveManager::startNext() {
    cArchiveInfo* chosen = nullptr;
    u32 chosenIndex = 0;
    for (u32 i = 0; i < mPending.getLength(); ++i) {
        cArchiveInfo* info = infoAt(mPending, i);
        // The strict comparison keeps the earlier entry on a tie: priorities 1, 5, 5 choose index
        // 1.
        if (!chosen || info->mPriority > chosen->mPriority) {
            chosen = info;
            chosenIndex = i;
        }
    }
    if (!chosen || chosen->mpArchive) return;  // already in flight

    sResource* resources = sResource::getInstance();
    cResource* resource =
        resources ? resources->getResource(&rArchive::DTI, chosen->mName, sResource::REQ_QUEUE) : nullptr;
    rArchive* archive = resource ? resource->as<rArchive>() : nullptr;
    // A resource of another type is of no use here, so its reference is given back at once.
    if (resource && !archive) resource->release();
    if (archive) {
        // The entry keeps the reference from getResource() until its destructor releases it.
        // mLoading marks it for retireFinished(), which moves it once the archive is no longer
        // pending.
        chosen->mpArchive = archive;
        chosen->mLoading = true;
        return;
    }
    // Nothing to wait for: the archive counts as loaded, without a resource.
    mPending.erase(chosenIndex);
    mLoaded.push(chosen);
}

// Starts at most one archive per call and none while another is loading, so a request with a
// higher priority waits for the current load to end. When that load has finished, the same call
// retires it and starts the next.
void sExtArchiveManager::update() {
    if (!retireFinished()) return;
    if (mPending.getLength() == 0) return;
    startNext();
}
