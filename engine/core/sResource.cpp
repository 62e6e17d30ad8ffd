/*
 * Keeps loaded resources in a hash table under a 64-bit key made of class and path, and hands them
 * out by reference count. getResource first looks in the table; on a miss it loads on the calling
 * thread through loadNow, or queues the resource through requestLoad, to be taken out by
 * takeLoadRequest and read by loadRequested. The manager's lock guards both table and queue, while
 * files are read and resources deleted with it released. The constructor also records the concrete
 * resource classes, whose extension and attributes later serve file paths and searches by
 * extension.
 */
#include "engine/core/sResource.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/core/VxCrc.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxFile.h"
#include "engine/core/VxFileStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "platform/fs/Folder.h"
#include "platform/sys/Thread.h"

VX_DTI_DEFINE(sResource, cSystem, 0);
VX_DTI_DEFINE_NAMED(sResource::TypeInfo, "sResource::TypeInfo", VxObject, 0);

std::atomic<sResource*> sResource::sInstance{nullptr};

namespace {

constexpr u32 kSweepsPerReset = 64;

// "LoadSemaphore 0X%08x" with the process identifier.
struct SemaphoreName {
    SemaphoreName() {
        std::snprintf(mText, sizeof(mText), "%s 0X%08x", "LoadSemaphore", static_cast<unsigned>(getpid()));
    }
    char mText[64];
};

}  // namespace

// ---- Construction ----

sResource::sResource()
    : mpTypes(new TypeInfo[kTypeCapacity]), mpResourceType(nullptr),
      mLoadSemaphore(0, static_cast<int32_t>(kQueueCapacity), SemaphoreName().mText) {
    sInstance.store(this, std::memory_order_release);
    setLockAlways(true);
    // With a single processor, getResource adds REQ_BACKGROUND to the requests it passes on.
    mForceBackGround = platform::processorCount() <= 1;
    // Both folder names must be set before setRootDirectory, which builds mResourcePath and
    // mNativePath from them.
    mResourceFolder = "resource";
    mNativeFolder = "nativeDX11";

    // Relative file paths resolve inside the resource folder from here on.
    const std::string current = platform::fs::currentFolder();
    char root[kFilePathSize];
    std::snprintf(root, sizeof(root), "%s", current.c_str());
    setRootDirectory(root);
    VxFile::setCurrentFolder(mResourcePath.getText());

    // A null slot means free to findSlot and insert, so the table has to start out zeroed.
    std::memset(mTable, 0, sizeof(mTable));
    std::memset(mLoadQueue, 0, sizeof(mLoadQueue));
    mpResourceType = new ResourceType(this);
    registerCustomPropertyType(mpResourceType);
    registerTypes(&cResource::DTI);
}

// The delegated constructor finishes first, so the threads start with the table, queue and class
// records already in place.
sResource::sResource(u32 readAheadSize, u32 workerCount) : sResource() { startThreads(readAheadSize, workerCount); }

// The threads are stopped before anything they could still use is freed.
sResource::~sResource() {
    stopThreads();
    freeReadAhead();
    unregisterCustomPropertyType(mpResourceType);
    delete mpResourceType;
    delete[] mpTypes;
    sResource* self = this;
    // Clears the global pointer only while it still names this manager; one constructed later
    // keeps its place.
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    // Resources still in the table are not deleted: their holders release
    // them later without the manager.
}

void sResource::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    using P = VxProperty;
    list->addMember<VX_TYPE_BOOL>(this, "mAutoUpdate", &mAutoUpdate, P::ATTR_CONFIG);
    list->addMember<VX_TYPE_BOOL>(this, "mOptimizeEnable", &mOptimizeEnable, P::ATTR_CONFIG);
    list->addMember<VX_TYPE_BOOL>(this, "mForceHDDCache", &mForceHDDCache, P::ATTR_NOSAVE);
    list->addMember<VX_TYPE_BOOL>(this, "mForceBackGround", &mForceBackGround, P::ATTR_NOSAVE);
    list->addEvent<&sResource::buildArchivesEvent>(this, "Build Archive", P::ATTR_NOBIND | P::ATTR_NOSAVE);
    list->addMember<VX_TYPE_BOOL>(this, "mBuildComplete", &mBuildComplete, P::ATTR_READONLY);
    constexpr u32 kText = P::ATTR_READONLY | P::ATTR_NOSAVE;
    list->addMember<VX_TYPE_STRING>(this, "mRootDirectory", &mRootDirectory, kText);
    list->addMember<VX_TYPE_STRING>(this, "mResourceFolder", &mResourceFolder, kText);
    list->addMember<VX_TYPE_STRING>(this, "mNativeFolder", &mNativeFolder, kText);
    list->addMember<VX_TYPE_STRING>(this, "mResourcePath", &mResourcePath, kText);
    list->addMember<VX_TYPE_STRING>(this, "mNativePath", &mNativePath, kText);
    list->addMember<VX_TYPE_BOOL>(this, "mRemoteConvert", &mRemoteConvert);
    list->addIndexedAccessor<VX_TYPE_CLASS, &sResource::getTypeInfo, nullptr, &sResource::getTypeCount>(
        this, "mTypeInfo", P::ATTR_READONLY | P::ATTR_NOSAVE);
}

void sResource::reset() {
    for (u32 i = 0; i < kSweepsPerReset; ++i) sweep();
}

void sResource::sweep() {}

// ---- Keys ----

bool sResource::normalizePath(char* out, const char* path) {
    // Failure leaves an empty string in out. Otherwise one leading separator is dropped and runs
    // of separators shrink to one, so "\stage\\rock" becomes "stage\rock". The length limit
    // applies to the shortened text, and out needs room for kMaxPathLength characters and the
    // terminator.
    out[0] = '\0';
    if (!path) return false;
    if (*path == '\\') ++path;
    u32 n = 0;
    for (const char* p = path; *p; ++p) {
        if (*p == '\\' && n > 0 && out[n - 1] == '\\') continue;
        if (n >= kMaxPathLength) {
            out[0] = '\0';
            return false;
        }
        out[n++] = *p;
    }
    out[n] = '\0';
    return true;
}

// The class identifier fills the high half and the CRC of the normalized path the low half, so the
// same path under two classes gives two keys and spellings that normalize alike share one. An
// empty path still makes a key; on failure *key is not written.
bool sResource::makeKey(const VxDTI* dti, const char* path, u64* key) {
    char normalized[cResource::kPathSize];
    if (!dti || !normalizePath(normalized, path)) return false;
    *key = (static_cast<u64>(dti->mId) << 32) | crc32(normalized, 0xFFFFFFFFu);
    return true;
}

// If several quality flags are set, the first one tested wins, in the order 4, 3, 1, 0. Without
// any of them the default applies.
u32 sResource::qualityFromFlags(u32 flags) {
    if (flags & REQ_QUALITY_4) return 4;
    if (flags & REQ_QUALITY_3) return 3;
    if (flags & REQ_QUALITY_1) return 1;
    if (flags & REQ_QUALITY_0) return 0;
    return cResource::kDefaultQuality;
}

// ---- The table (the caller holds the lock) ----

cResource** sResource::findSlot(u64 key) {
    // Each shift picks another bucket from the same key: one ending in binary 0110 probes the
    // bucket ending in 110 at shift 0 and in 011 at shift 1. The mask requires kBucketCount to be
    // a power of two. The search goes on past empty slots, because remove leaves holes in front of
    // live entries.
    for (u32 s = 0; s < kProbeShifts; ++s) {
        cResource** bucket = mTable[(key >> s) & (kBucketCount - 1)];
        for (u32 i = 0; i < kBucketSlots; ++i) {
            if (bucket[i] && bucket[i]->mID == key) return &bucket[i];
        }
    }
    return nullptr;
}

// Takes the first free slot along the probe sequence and does not look for an equal key; callers
// run lookup under the same lock beforehand. False means that every probed bucket is full.
bool sResource::insert(cResource* resource) {
    const u64 key = resource->mID;
    for (u32 s = 0; s < kProbeShifts; ++s) {
        cResource** bucket = mTable[(key >> s) & (kBucketCount - 1)];
        for (u32 i = 0; i < kBucketSlots; ++i) {
            if (!bucket[i]) {
                bucket[i] = resource;
                return true;
            }
        }
    }
    return false;
}

void sResource::remove(cResource* resource) {
    const u64 key = resource->mID;
    for (u32 s = 0; s < kProbeShifts; ++s) {
        cResource** bucket = mTable[(key >> s) & (kBucketCount - 1)];
        for (u32 i = 0; i < kBucketSlots; ++i) {
            // Compares the pointer, not the key: a stale resource that lookup has already dropped
            // may have a successor under the same key, which must stay. A resource that is not in
            // the table is passed over without effect.
            if (bucket[i] == resource) {
                bucket[i] = nullptr;
                return;
            }
        }
    }
}

cResource* sResource::lookup(u64 key) {
    cResource** slot = findSlot(key);
    if (!slot) return nullptr;
    cResource* found = *slot;
    // A stale entry counts as absent, so the caller goes on to create a new resource under the
    // same key.
    if (found->isStale()) {
        *slot = nullptr;  // the stale object lives on for its holders
        return nullptr;
    }
    std::atomic_ref<s32>(found->mRefCount).fetch_add(1, std::memory_order_acq_rel);
    return found;
}

// Takes ownership of fresh. If another thread entered the same key first, that entry comes back
// with a reference added and fresh is gone, so callers must go on with the returned pointer.
cResource* sResource::enter(cResource* fresh) {
    lock();
    if (cResource* winner = lookup(fresh->mID)) {
        unlock();
        // Deleted after unlocking, since a destructor can call back into the manager; an archive,
        // for one, releases its members.
        delete fresh;
        return winner;
    }
    insert(fresh);
    unlock();
    return fresh;
}

// ---- References ----

// A holder that adds or drops a reference other than the last one needs
// no lock: only the step from 1 to 0 takes the resource out of the table,
// and that step, like every lookup that hands out a new reference, runs
// under the lock.
bool sResource::addRef(cResource* resource) {
    if (!resource) return false;
    std::atomic_ref<s32> count(resource->mRefCount);
    s32 n = count.load(std::memory_order_acquire);
    do {
        // A count of zero belongs to a resource on its way to deletion, which must not be revived.
        // A failed exchange reloads n, so this test is repeated on every round.
        if (n <= 0) return false;
    } while (!count.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel));
    return true;
}

void sResource::releaseResource(cResource* resource) {
    if (!resource) return;
    std::atomic_ref<s32> count(resource->mRefCount);
    s32 n = count.load(std::memory_order_acquire);
    // While other references remain, the count drops without the lock. A failed exchange reloads
    // n, and the loop ends once this looks like the last reference.
    while (n > 1) {
        if (count.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel)) return;
    }
    lock();
    // The count is read again under the lock because a lookup may have added a reference in the
    // meantime. If it went from 1 to 2, this call only lowers it back to 1 and the resource stays.
    n = count.load(std::memory_order_acquire);
    do {
        if (n <= 0) {
            unlock();
            return;
        }
    } while (!count.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel));
    // n still holds the value from before the decrement, so 1 means the count is now zero. Once
    // the resource is out of the table no lookup can find it, and it can be deleted after
    // unlocking.
    if (n == 1) remove(resource);
    unlock();
    if (n == 1) delete resource;
}

// ---- Requests ----

cResource* sResource::newResource(const VxDTI* dti) const {
    if (!dti || !dti->isKindOf(&cResource::DTI) || dti->isAbstract()) return nullptr;
    VxObject* object = dti->newInstance();
    if (!object) return nullptr;
    // The static_cast below holds only if the instance itself reports a resource class, so the
    // object is asked, not just the record it was made from.
    if (!object->isKindOf(&cResource::DTI)) {
        delete object;
        return nullptr;
    }
    return static_cast<cResource*>(object);
}

// The result carries a new reference that the caller must release.
cResource* sResource::findByKey(u64 key) {
    lock();
    cResource* found = lookup(key);
    unlock();
    return found;
}

// Returns a resource with one reference for the caller, or null. An entry found in the table is
// returned whatever the load flags say; without REQ_ENTRY, REQ_LOAD_NOW or REQ_QUEUE a miss yields
// null.
cResource* sResource::getResource(const VxDTI* dti, const char* path, u32 flags) {
    u64 key;
    if (!makeKey(dti, path, &key)) return nullptr;
    // makeKey limits only the normalized length. A path with doubled separators can pass there and
    // still be too long as written, and the written form is what setPath receives.
    if (std::strlen(path) > kMaxPathLength) return nullptr;

    lock();
    cResource* found = lookup(key);
    unlock();
    if (found) {
        finishIfPending(found);
        return found;
    }
    if (flags & REQ_LOOKUP) return nullptr;
    if (!dti->isKindOf(&cResource::DTI) || dti->isAbstract()) return nullptr;

    if (mForceHDDCache) flags |= REQ_HDD_CACHE;
    // createEntry opens no file, so this case returns ahead of the folder check.
    if (flags & REQ_ENTRY) return createEntry(dti, path, 0, cResource::kDefaultQuality);
    if (mForceBackGround) flags |= REQ_BACKGROUND;

    // Resource files stay inside the resource folders.
    char normalized[cResource::kPathSize];
    // The result needs no test: makeKey has already normalized the same path successfully.
    normalizePath(normalized, path);
    if (!VxFile::isContainedPath(normalized)) return nullptr;

    const u32 pathHash = static_cast<u32>(key);
    const u32 classId = static_cast<u32>(key >> 32);
    cResource* result = nullptr;
    if (flags & REQ_LOAD_NOW) result = loadNow(dti, path, pathHash, classId, flags);
    if (flags & REQ_QUEUE) {
        // With both flags set, requestLoad normally finds what loadNow has just entered and
        // returns it with a second reference. The first one is then given back, so the caller ends
        // up with exactly one. If loadNow failed, the queued request is a new attempt.
        cResource* queued = requestLoad(dti, path, pathHash, classId, flags);
        if (result) result->release();
        result = queued;
    }
    if (result && (flags & REQ_MARK)) result->addAttr(cResource::ATTR_MARKED);
    return result;
}

// Loads before entering, so other threads never see the resource half read. Two threads may
// therefore read the same file at once; enter keeps the first to arrive and discards the other.
// Until then nobody else knows the object, which is why the failure paths delete it directly.
cResource* sResource::loadNow(const VxDTI* dti, const char* path, u32 pathHash, u32 classId, u32 flags) {
    cResource* resource = newResource(dti);
    if (!resource) return nullptr;
    resource->mID = (static_cast<u64>(classId) << 32) | pathHash;
    resource->setQuality(qualityFromFlags(flags));
    if (!resource->setPath(path)) {
        delete resource;
        return nullptr;
    }

    char filePath[kFilePathSize];
    if (!makeFilePath(filePath, sizeof(filePath), resource)) {
        delete resource;
        return nullptr;
    }
    if (flags & REQ_CREATE) VxFile::createFolders(filePath);
    if (!loadFromFile(resource, filePath, VxFile::MODE_READ, flags)) {
        delete resource;
        return nullptr;
    }
    return enter(resource);
}

cResource* sResource::requestLoad(const VxDTI* dti, const char* path, u32 pathHash, u32 classId, u32 flags) {
    cResource* resource = newResource(dti);
    if (!resource) return nullptr;
    resource->mID = (static_cast<u64>(classId) << 32) | pathHash;
    resource->setQuality(qualityFromFlags(flags));
    // The queue holds only the resource, and loadRequested passes no flags to the load, so these
    // two requests travel as attributes.
    if (flags & REQ_HDD_CACHE) resource->addAttr(cResource::ATTR_HDD_CACHE);
    if (flags & REQ_BACKGROUND) resource->addAttr(cResource::ATTR_BACKGROUND);
    if (!resource->setPath(path)) {
        delete resource;
        return nullptr;
    }

    lock();
    // Lookup, end test, capacity test and insertion share one locked section, so two threads
    // asking for the same key cannot both queue it. The winner may still be waiting for its load.
    if (cResource* winner = lookup(resource->mID)) {
        unlock();
        delete resource;
        return winner;
    }
    if (mEndRequest.load(std::memory_order_acquire)) {
        // The loading threads are gone: the request ends failed at once.
        unlock();
        resource->addState(cResource::STATE_ABANDONED | cResource::STATE_FAILED);
        return resource;
    }
    // A full queue refuses the request before anything is entered, so a later call can try again.
    if (mLoadQueueLength >= kQueueCapacity) {
        unlock();
        delete resource;
        return nullptr;
    }
    insert(resource);
    mLoadQueue[mLoadQueueLength++] = resource;
    // Keeps the resource alive if the requester lets go before the load; loadRequested gives it
    // back.
    std::atomic_ref<s32>(resource->mRefCount).fetch_add(1, std::memory_order_acq_rel);  // the queue's
    // One count per queued request. A thread woken at once still waits in takeLoadRequest until
    // the lock is released below.
    mLoadSemaphore.release();
    unlock();
    return resource;
}

// Makes a table entry without loading anything: neither the loaded nor the failed state is set
// here. An existing entry is returned as it is, and the given size and quality are then ignored.
cResource* sResource::createEntry(const VxDTI* dti, const char* path, u32 size, u32 quality) {
    u64 key;
    if (!makeKey(dti, path, &key) || std::strlen(path) > kMaxPathLength) return nullptr;
    if (cResource* found = findByKey(key)) return found;
    cResource* resource = newResource(dti);
    if (!resource) return nullptr;
    resource->addAttr(cResource::ATTR_FROM_STREAM);
    resource->mID = key;
    resource->setQuality(quality & 7u);
    resource->mSize = size;
    resource->setPath(path);
    // The search above only spares a needless instance. enter repeats it under the lock and
    // settles a race with another thread.
    return enter(resource);
}

// Unlike loadNow, enters the resource first and loads it afterwards, so of several threads
// bringing the same key only the one whose entry won reads its stream. The others get that entry,
// perhaps before it has finished loading.
cResource* sResource::createFromStream(VxStream* stream, const VxDTI* dti, const char* path, u32 quality) {
    if (!stream) return nullptr;
    u64 key;
    if (!makeKey(dti, path, &key) || std::strlen(path) > kMaxPathLength) return nullptr;
    if (cResource* found = findByKey(key)) return found;
    cResource* resource = newResource(dti);
    if (!resource) return nullptr;
    resource->mID = key;
    resource->mSize = stream->getSize();
    resource->addAttr(cResource::ATTR_FROM_STREAM);
    resource->setQuality(quality);
    resource->setPath(path);
    cResource* entered = enter(resource);
    // When the pointers differ, enter has already deleted resource, so it must not be touched
    // beyond this comparison.
    if (entered != resource) return entered;  // another thread's entry

    // The entry is visible while it loads.
    if (resource->mSize != 0 && resource->load(stream) && resource->postLoad()) {
        completeLoad(resource);
        return resource;
    }
    // Other threads may have picked up the entry during the load. The failed state tells them, and
    // the release drops only this call's reference, so the object lasts until they let go.
    resource->addState(cResource::STATE_FAILED);
    releaseResource(resource);
    return nullptr;
}

cResource* sResource::getNativeResource(cResource* resource, u32 flags) {
    if (!resource || !(resource->getAttr() & cResource::ATTR_HAS_NATIVE)) return nullptr;
    // The search starts at the parent, so the resource's own class is never the answer. The
    // nearest concrete ancestor must be recorded as native; the request then uses the same path
    // under that class, which gives another key and a file in the native folder.
    const VxDTI* dti = resource->getDTI()->mpParent;
    while (dti && dti->isAbstract()) dti = dti->mpParent;
    if (!dti) return nullptr;
    const TypeInfo* type = findTypeInfo(dti);
    if (!type || !(type->mAttr & cResource::ATTR_NATIVE)) return nullptr;
    return getResource(dti, resource->mPath, flags);
}

// ---- Loading ----

u32 sResource::nextLoadTag() { return mLoadCounter.fetch_add(1, std::memory_order_acq_rel) + 1; }

// The tag goes in before the state, so a resource marked as loaded already has its number.
void sResource::completeLoad(cResource* resource) {
    resource->setTag(nextLoadTag());
    resource->addState(cResource::STATE_LOADED);
}

// Leaves the resource either loaded or failed, and never deletes it; that is up to the caller.
bool sResource::loadFromFile(cResource* resource, const char* filePath, s32 mode, u32 flags) {
    bool loaded = false;
    VxFile file;
    if (file.tryOpen(filePath, mode)) {
        VxFileStream stream(&file);
        if (stream.isReadable()) {
            resource->mSize = stream.getSize();
            // An empty file counts as a failure, and postLoad runs only after load has succeeded.
            loaded = resource->mSize != 0 && resource->load(&stream) && resource->postLoad();
        }
        stream.close();
    } else if ((flags & REQ_CREATE) && (resource->getAttr() & cResource::ATTR_CREATABLE)) {
        // Reached only when the file could not be opened. A file that opens but does not load is a
        // failure and is not replaced by a created resource.
        resource->create();
        loaded = true;
    }
    if (loaded)
        completeLoad(resource);
    else
        resource->addState(cResource::STATE_FAILED);
    return loaded;
}

// Takes the oldest request and passes the queue's reference on to the caller. From A, B, C it
// returns A and moves B and C to the front, with the vacated third slot cleared. nowEmpty is set
// under the same lock and describes the queue after the removal.
cResource* sResource::takeLoadRequest(bool* nowEmpty) {
    lock();
    cResource* head = nullptr;
    if (mLoadQueueLength > 0) {
        head = mLoadQueue[0];
        std::memmove(&mLoadQueue[0], &mLoadQueue[1], (mLoadQueueLength - 1) * sizeof(mLoadQueue[0]));
        mLoadQueue[--mLoadQueueLength] = nullptr;
    }
    if (nowEmpty) *nowEmpty = mLoadQueueLength == 0;
    unlock();
    return head;
}

void sResource::loadRequested(cResource* resource) {
    if (!resource) return;
    if (!resource->isLoaded()) {
        char filePath[kFilePathSize];
        // An abandoned request fails without its file being opened.
        if (resource->getState() & cResource::STATE_ABANDONED) {
            resource->addState(cResource::STATE_FAILED);
        } else if (!makeFilePath(filePath, sizeof(filePath), resource)) {
            resource->addState(cResource::STATE_FAILED);
        } else {
            // With no flags there is no REQ_CREATE, so a queued request for a missing file fails
            // instead of creating the resource.
            loadFromFile(resource, filePath, VxFile::MODE_READ_SECTOR, 0);
        }
    }
    // This may be the last reference if the requester has already let go, so the resource must not
    // be used afterwards.
    resource->release();  // the queue's reference
}

// The length is a snapshot; other threads can change the queue as soon as the lock is released.
u32 sResource::getLoadQueueLength() {
    lock();
    const u32 n = mLoadQueueLength;
    unlock();
    return n;
}

void sResource::abandonQueue() {
    bool empty = false;
    while (!empty) {
        cResource* resource = takeLoadRequest(&empty);
        // Covers a queue that was empty from the start. Otherwise the last request arrives
        // together with empty set to true and is still handled before the loop ends.
        if (!resource) break;
        // The state must be set before loadRequested, which then marks the resource failed and
        // drops the queue's reference without reading.
        resource->addState(cResource::STATE_ABANDONED);
        loadRequested(resource);
    }
}

// ---- File paths ----

bool sResource::makeFilePath(char* out, u32 size, const cResource* resource) const {
    if (!out || size == 0) return false;
    out[0] = '\0';
    if (!resource) return false;
    // The path as keyed: the file layer takes no doubled separators.
    char path[cResource::kPathSize];
    if (!normalizePath(path, resource->mPath)) return false;
    const VxString& folder = (resource->getAttr() & cResource::ATTR_NATIVE) ? mNativePath : mResourcePath;
    // A native archive with the path "stage\s01" ends up as "<root>\nativeDX11\stage\s01.arc".
    const int n = std::snprintf(out, size, "%s\\%s.%s", folder.getText(), path, resource->getExtension());
    // A cut-off path could name another file, so the text is emptied and the call fails.
    if (n < 0 || static_cast<u32>(n) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

// Builds the path from the class record alone, with no resource at hand. On failure out is left
// untouched, whereas makeFilePath empties it.
bool sResource::makeClassFilePath(char* out, u32 size, const VxDTI* dti, const char* path) const {
    if (!out || size == 0 || !dti || dti->isAbstract() || !path) return false;
    const TypeInfo* type = findTypeInfo(dti);
    if (!type) return false;
    char normalized[cResource::kPathSize];
    if (!normalizePath(normalized, path)) return false;
    const VxString& folder = (type->mAttr & cResource::ATTR_NATIVE) ? mNativePath : mResourcePath;
    char text[kFilePathSize * 2];
    const int n = std::snprintf(text, sizeof(text), "%s\\%s.%s", folder.getText(), normalized, type->mExt);
    if (n < 0 || static_cast<u32>(n) >= size || static_cast<u32>(n) >= sizeof(text)) return false;
    std::memcpy(out, text, static_cast<size_t>(n) + 1);
    return true;
}

void sResource::setRootDirectory(const char* folder) {
    // The extra zeroed byte keeps the text terminated even when strncpy fills all kFilePathSize
    // characters; longer folders are cut there.
    char root[kFilePathSize + 1] = {};
    if (folder) std::strncpy(root, folder, kFilePathSize);
    const size_t length = std::strlen(root);
    // The formats below add their own separator, so "C:\game\" is stored as "C:\game" and gives
    // "C:\game\resource". VxFile's current folder does not follow a change made here; the
    // constructor sets it separately.
    if (length > 0 && root[length - 1] == '\\') root[length - 1] = '\0';
    mRootDirectory = root;
    mResourcePath.format("%s\\%s", root, mResourceFolder.getText());
    mNativePath.format("%s\\%s", root, mNativeFolder.getText());
}

// ---- Resource classes ----

void sResource::registerTypes(const VxDTI* root) {
    if (!root) return;
    // Depth first: a record's children, then its next sibling.
    const VxDTI* stack[256];
    u32 depth = 0;
    // Starting at the first child leaves root itself without a record.
    const VxDTI* dti = root->mpChild;
    while (dti) {
        if (!dti->isAbstract()) {
            if (mTypeCount >= kTypeCapacity) {
                VxErrorHandler::fatal("sResource: more than %u resource classes (at %s)\n", kTypeCapacity,
                                      dti->mName ? dti->mName : "?");
            }
            TypeInfo& type = mpTypes[mTypeCount++];
            type.mpDTI = dti;
            type.mAttr = 0;
            type.mExtText[0] = '\0';
            // A class that cannot be made lends the view of its nearest
            // concrete resource ancestor.
            for (const VxDTI* source = dti; source && source != root && source->isKindOf(&cResource::DTI);
                 source = source->mpParent) {
                // An instance is made just to ask for its extension and attributes, then deleted.
                // The text is copied because the instance does not outlive the loop. Since this
                // runs inside the manager's constructor, constructors of resource classes must not
                // count on a finished class table.
                cResource* instance = newResource(source);
                if (!instance) continue;
                const char* ext = instance->getExtension();
                std::snprintf(type.mExtText, sizeof(type.mExtText), "%s", ext ? ext : "");
                type.mAttr = instance->getAttr();
                delete instance;
                break;
            }
        }
        if (dti->mpChild && depth < sizeof(stack) / sizeof(stack[0])) {
            // The stack holds the ancestors whose siblings are still to come. For A with child A1
            // and sibling B, A is recorded and pushed, then A1; A1 has no sibling, so A is popped
            // and its sibling B follows. Root is never pushed, so the walk ends below it.
            stack[depth++] = dti;
            dti = dti->mpChild;
            continue;
        }
        while (dti && !dti->mpNext) dti = depth > 0 ? stack[--depth] : nullptr;
        if (dti) dti = dti->mpNext;
    }
}

sResource::TypeInfo* sResource::getTypeInfo(u32 index) { return index < mTypeCount ? &mpTypes[index] : nullptr; }

// Null for abstract classes and for cResource itself, as neither gets a record.
const sResource::TypeInfo* sResource::findTypeInfo(const VxDTI* dti) const {
    if (!dti || dti->isAbstract()) return nullptr;
    for (u32 i = 0; i < mTypeCount; ++i) {
        if (mpTypes[i].mpDTI == dti) return &mpTypes[i];
    }
    return nullptr;
}

VxDTI* sResource::findClassByExtension(const char* extension, bool native, const VxDTI* base) const {
    if (!extension) return nullptr;
    if (!base) base = &cResource::DTI;
    const TypeInfo* found = nullptr;
    for (u32 i = 0; i < mTypeCount; ++i) {
        const TypeInfo& type = mpTypes[i];
        // Native and other classes may share an extension, so the caller has to say which kind it
        // means.
        if (((type.mAttr & cResource::ATTR_NATIVE) != 0) != native) continue;
        if (!type.mpDTI->isKindOf(base)) continue;
        if (strcasecmp(type.mExt, extension) != 0) continue;
        // A class with ATTR_LATE_MATCH is only a provisional answer and the search goes on; the
        // first match without that attribute replaces it and ends the loop. If only late matches
        // exist, the last one recorded wins.
        found = &type;
        if (!(type.mAttr & cResource::ATTR_LATE_MATCH)) break;
    }
    return found ? const_cast<VxDTI*>(found->mpDTI) : nullptr;
}

// ---- Type records ----

void sResource::TypeInfo::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    using P = VxProperty;
    list->addMember<VX_TYPE_U32>(this, "mAttr", &mAttr, P::ATTR_READONLY);
    list->addMember<VX_TYPE_CSTRING>(this, "mExt", &mExt, P::ATTR_READONLY | P::ATTR_NOSAVE);
    list->addAccessor<VX_TYPE_CSTRING, &TypeInfo::getName>(this, "mName", P::ATTR_READONLY);
    list->addAccessor<VX_TYPE_CSTRING, &TypeInfo::getSuperName>(this, "mSuper", P::ATTR_READONLY);
    list->addAccessor<VX_TYPE_U32, &TypeInfo::getInstanceSize>(this, "mSize", P::ATTR_READONLY);
}

// A missing record or name gives an empty text, so the property accessors always return a valid
// string.
const char* sResource::TypeInfo::getName() const { return mpDTI && mpDTI->mName ? mpDTI->mName : ""; }

const char* sResource::TypeInfo::getSuperName() const {
    return mpDTI && mpDTI->mpParent && mpDTI->mpParent->mName ? mpDTI->mpParent->mName : "";
}

u32 sResource::TypeInfo::getInstanceSize() const { return mpDTI ? mpDTI->getSize() : 0; }
