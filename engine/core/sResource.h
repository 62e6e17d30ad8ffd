#pragma once
// The resource manager: every subsystem obtains its resources here by class
// record and path. Known resources are answered from a fixed table; a miss
// creates the resource object, enters it and either loads it at once on the
// calling thread or queues it for the loader thread. One reference count per
// resource object; the last release deletes it.
//
// Keys: the class identifier in the high 32 bits, the CRC-32 register
// (started at all ones, no final inversion) of the normalised path in the
// low 32 bits. Normalising drops one leading backslash and collapses runs of
// backslashes; letter case, forward slashes and extensions are kept.
//
// The table has 2048 buckets of 4 slots. A key probes the buckets
// (key >> s) & 0x7FF for s = 0 .. 16, each bucket's slots in order. The
// table, the load queue and the stale checks are guarded by the manager's
// system lock, which its constructor makes unconditional; reference counts
// are atomic, and the references that lookups hand out and the last release
// (which takes the entry out of the table) are counted under that lock. Objects are created and loaded outside the lock; entering
// one repeats the lookup under the lock, so two threads asking for one key
// end with one entry (the loser's object is deleted).
//
// A resource file is "%s\\%s.%s": the resource folder (or the native folder
// for classes with ATTR_NATIVE), the resource path and the class's
// extension; the file layer maps it onto the system's paths.
//
// Loading threads. A manager made with a read-ahead size runs one loader
// thread (ideal processor 3) that serves the load queue, and one to three
// decompression workers that inflate the members of an archive in parallel
// while the thread that loads the archive reads its file ahead into a ring
// of that size (sResourceLoader.cpp). A manager made without one runs no
// threads: whoever owns it serves the queue through takeLoadRequest and
// loadRequested (tools, tests), and archives inflate their members one
// after the other.

#include <atomic>

#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyType.h"
#include "engine/core/VxString.h"
#include "engine/core/cResource.h"
#include "engine/core/cSystem.h"
#include "platform/sys/Semaphore.h"

class VxStream;
namespace platform {
class Thread;
}

class sResource : public cSystem {
    VX_DTI_DECLARE(sResource)

public:
    class TypeInfo;
    class RemoteInfo;
    class ResourceType;

    static constexpr u32 kTypeCapacity = 1024;
    static constexpr u32 kBucketCount = 2048;
    static constexpr u32 kBucketSlots = 4;
    static constexpr u32 kProbeShifts = 17;
    static constexpr u32 kQueueCapacity = 1024;
    static constexpr u32 kFilePathSize = 260;
    static constexpr u32 kMaxPathLength = cResource::kPathSize - 1;

    // Request flags of getResource.
    static constexpr u32 REQ_LOAD_NOW = 0x0001;  // load on the calling thread
    static constexpr u32 REQ_QUEUE = 0x0002;  // queue for the loader thread
    static constexpr u32 REQ_HDD_CACHE = 0x0004;  // through the HDD cache (queued: ATTR_HDD_CACHE)
    static constexpr u32 REQ_BACKGROUND = 0x0020;  // queued: ATTR_BACKGROUND
    static constexpr u32 REQ_CREATE = 0x0040;  // load now: make folders; create() for a missing file
    static constexpr u32 REQ_LOOKUP = 0x0080;  // look up only: a miss gives null
    static constexpr u32 REQ_MARK = 0x0100;  // the result gets ATTR_MARKED
    static constexpr u32 REQ_ENTRY = 0x0200;  // a bare entry, nothing loaded
    static constexpr u32 REQ_QUALITY_0 = 0x0800;
    static constexpr u32 REQ_QUALITY_1 = 0x2000;
    static constexpr u32 REQ_QUALITY_3 = 0x4000;
    static constexpr u32 REQ_QUALITY_4 = 0x8000;

    // Folder kinds of a split file path.
    enum FolderKind : u32 { FOLDER_RESOURCE = 0, FOLDER_NATIVE = 1, FOLDER_TEMP = 2 };

    // A file path split against the resource folders (splitFilePath).
    struct FileSplit {
        const char* mFilePath;  // the caller's text
        char mPath[kFilePathSize];  // relative path, cut at its first '.'
        const char* mExtension;  // the text after that '.', inside mPath's storage
        u32 mKind;  // FolderKind
    };

    // Read-ahead ring of the program's manager.
    static constexpr u32 kDefaultReadAheadSize = 0x100000;
    // The ring is read in blocks of this size; a ring holds at least four.
    static constexpr u32 kReadBlockSize = 0x20000;
    static constexpr u32 kMaxWorkers = 3;
    // Members one parallel archive load keeps records for; an archive with
    // more inflates its members one after the other.
    static constexpr u32 kMemberRecordCount = 4096;

    class DecompressStream;
    struct ReadAhead;
    struct MemberRecord;

    // A manager without loading threads.
    sResource();
    // A manager with the loader thread, `workerCount` decompression workers
    // (0: decompressWorkerCount of the processors) and a read-ahead ring of
    // `readAheadSize` bytes, rounded up to whole read blocks and to at
    // least four of them.
    explicit sResource(u32 readAheadSize, u32 workerCount = 0);
    // Stops the threads first (stopThreads).
    ~sResource() override;

    // The one manager, or null while none exists.
    static sResource* getInstance() { return sInstance.load(std::memory_order_acquire); }

    void registerProperties(VxPropertyList* list) override;

    // ---- cSystem ----
    // sweep() 64 times.
    void reset() override;

    // ---- The manager's own virtual operations ----
    // Nothing to sweep in this system.
    virtual void sweep();
    // The live entry with the key, with one more reference; null for a
    // stale or missing one.
    virtual cResource* findByKey(u64 key);
    // The resource for (class, path) from the table, or a new one loaded
    // from the stream (archive members). Null when the load fails.
    virtual cResource* createFromStream(VxStream* stream, const VxDTI* dti, const char* path, u32 quality);
    // The main entry point; the result carries one reference for the
    // caller and may still be pending. Null for a miss with REQ_LOOKUP, a
    // failed load, a class that is not a concrete resource class, a path
    // longer than 63 characters, or a path that would leave the resource
    // folders.
    virtual cResource* getResource(const VxDTI* dti, const char* path, u32 flags);
    // A request by a file name anywhere on disk: the class owning its
    // extension (below `base`, cResource when null) and its path relative
    // to the resource folders. Files outside them are first copied into the
    // temp folder under the resource folder.
    virtual cResource* getResourceByFilePath(const char* filePath, const VxDTI* base, u32 flags);
    // Drops one reference; the last one removes the resource from the table
    // and deletes it. A count that is already 0 is left alone.
    virtual void releaseResource(cResource* resource);

    // One more reference for a holder of one; false (unchanged) for a count
    // that is not positive. Only the last release takes the table lock.
    bool addRef(cResource* resource);

    // The two ways a miss is served: load on the calling thread, or enter
    // a pending object and queue it for the loader thread. Both return the
    // caller's reference; loadNow returns null when the load fails,
    // requestLoad when the queue is full. Once the loading threads are
    // stopped, requestLoad hands back an object that has already failed.
    cResource* loadNow(const VxDTI* dti, const char* path, u32 pathHash, u32 classId, u32 flags);
    cResource* requestLoad(const VxDTI* dti, const char* path, u32 pathHash, u32 classId, u32 flags);
    // A table entry without loading (state pending, ATTR_FROM_STREAM).
    cResource* createEntry(const VxDTI* dti, const char* path, u32 size, u32 quality);
    // The same path in the native counterpart class of a resource whose
    // class has ATTR_HAS_NATIVE; null otherwise.
    cResource* getNativeResource(cResource* resource, u32 flags);

    // ---- The loader thread's side of the queue ----
    // Takes the oldest queued request; its queue reference passes to the
    // caller. Null when the queue is empty. `nowEmpty` tells whether the
    // queue is empty afterwards.
    cResource* takeLoadRequest(bool* nowEmpty = nullptr);
    // Serves a request taken from the queue: an already loaded resource is
    // left as it is; an abandoned one is marked failed without opening
    // anything; any other loads from its file (sector reading). Then the
    // queue's reference is dropped.
    void loadRequested(cResource* resource);
    u32 getLoadQueueLength();
    // The semaphore released once per queued request.
    platform::Semaphore& getLoadSemaphore() { return mLoadSemaphore; }
    // The next load tag (the load counter, incremented atomically).
    u32 nextLoadTag();

    // ---- Loading threads (sResourceLoader.cpp) ----
    // Decompression workers for a machine with that many processors: one
    // less than the processors, at least 1 and at most 3.
    static u32 decompressWorkerCount(u32 processors);
    bool hasLoaderThread() const { return mpLoaderThread != nullptr; }
    // Workers that were started (0 without loading threads).
    u32 getWorkerCount() const { return mWorkerCount; }
    u32 getReadAheadSize() const;
    // Ends the loader thread and the workers: every resource in the table
    // is marked abandoned, the loader empties the queue (each request ends
    // failed without loading) and the threads are joined. Requests queued
    // afterwards end failed at once. Without loading threads only the queue
    // is emptied. A second call does nothing more.
    void stopThreads();
    // While paused the loader thread takes no request.
    void setLoaderPaused(bool paused) { mLoaderPaused.store(paused, std::memory_order_release); }
    // From taking a request until one pass after the queue ran empty.
    bool isLoaderBusy() const { return mLoaderBusy.load(std::memory_order_acquire); }
    // The path of the request the loader works on (empty when none) and
    // its attribute bits.
    void getCurrentLoad(char* path, u32* attr);

    // A parallel archive load, on the thread that loads the archive:
    // beginArchive with the stream positioned at the first member's data,
    // addDeferredEntry for each member (offsets relative to that position),
    // then decompressArchive. beginArchive is false when there are no
    // workers or another archive is under way: the archive then inflates
    // its members itself. endArchive ends a cycle that ran into an error
    // before decompressArchive.
    bool beginArchive(VxStream* stream);
    // createEntry, then the member's record. Null when the entry cannot be
    // made or every record is taken.
    cResource* addDeferredEntry(const char* path, const VxDTI* dti, u32 offset, u32 compressedSize, u32 size,
                                u32 quality);
    // Reads the archive ahead while the workers load its members, then runs
    // postLoad on them in order. True when every member loaded. Ends the
    // cycle.
    bool decompressArchive(cResource* archive);
    // Ends the cycle: members it entered or loaded that did not finish
    // loading are marked failed, so no one waits for them.
    void endArchive();

    // ---- Keys and paths ----
    // The normalised path in `out` (64 bytes); false (out empty) for a null
    // path or one whose normalised form exceeds 63 characters.
    static bool normalizePath(char* out, const char* path);
    // The key of (class, path); false for a path normalizePath refuses.
    static bool makeKey(const VxDTI* dti, const char* path, u64* key);

    // "%s\\%s.%s" from the folder the resource's class selects, its path and
    // its class's extension. False (out empty) when it does not fit.
    bool makeFilePath(char* out, u32 size, const cResource* resource) const;
    // The same from a class's type record and a path. Nothing for an
    // abstract class or a null buffer; false with the buffer unchanged for
    // a class without a type record.
    bool makeClassFilePath(char* out, u32 size, const VxDTI* dti, const char* path) const;

    // ---- Resource classes ----
    const TypeInfo* findTypeInfo(const VxDTI* dti) const;
    // The class of the extension (ignoring case) among the type records
    // whose native bit equals `native` and whose class is `base` or below
    // it. The first match wins unless its class has ATTR_LATE_MATCH.
    VxDTI* findClassByExtension(const char* extension, bool native, const VxDTI* base) const;
    // Fills the type table from the concrete classes below `root`. More
    // classes than the table holds end the program through the fatal handler.
    void registerTypes(const VxDTI* root);
    u32 getTypeCount() const { return mTypeCount; }
    TypeInfo* getTypeInfo(u32 index);

    // ---- Folders ----
    // At most 260 characters, one trailing backslash dropped; rebuilds the
    // resource and native paths ("%s\\%s").
    void setRootDirectory(const char* folder);
    const char* getRootDirectory() const { return mRootDirectory.getText(); }
    const char* getResourcePath() const { return mResourcePath.getText(); }
    const char* getNativePath() const { return mNativePath.getText(); }

    // ---- Requests by file and the archive build ----
    // Splits a file path against the resource and native folders (copying
    // a file from elsewhere into the temp folder first). False when the
    // path has no '.', or the copy fails.
    bool splitFilePath(const char* filePath, FileSplit* out);
    // The "Build Archive" event: every archive described by an
    // "<name>.arc.xml" file under the resource folder is requested with
    // REQ_LOAD_NOW as the archive class (the class registered as "rArchive")
    // and released at once; mBuildComplete is set at the end.
    void buildArchives();
    // The same with the archive class given; with none, the folders are
    // walked and nothing is requested.
    void buildArchives(const VxDTI* archiveClass);

    bool isBuildComplete() const { return mBuildComplete; }
    bool mForceHDDCache = false;
    bool mForceBackGround = false;

private:
    static constexpr u32 kFolderStackSize = 512;
    static constexpr u32 kArchiveNameCount = 1024;

    // A new object of the class, or null when it is not a resource.
    cResource* newResource(const VxDTI* dti) const;
    static u32 qualityFromFlags(u32 flags);
    // Table operations; the caller holds the lock.
    cResource** findSlot(u64 key);
    bool insert(cResource* resource);
    void remove(cResource* resource);
    // Lookup under the lock: a live entry gets a reference; a stale one is
    // taken out of the table.
    cResource* lookup(u64 key);
    // The enter step for an object built outside the lock.
    cResource* enter(cResource* fresh);
    // Marks a finished load: the loaded bit and the next tag.
    void completeLoad(cResource* resource);
    // Opens the file (non-fatally), loads and sets the state. True when
    // the resource is loaded. With REQ_CREATE a class with ATTR_CREATABLE
    // whose file cannot be read is created empty instead.
    bool loadFromFile(cResource* resource, const char* filePath, s32 mode, u32 flags);
    // Drops the queue's references of requests never served.
    void abandonQueue();
    // The table entries' abandoned marks at shutdown (the lock is held).
    void abandonTable();
    void startThreads(u32 readAheadSize, u32 workerCount);
    // Frees the read-ahead state (the destructor, after stopThreads).
    void freeReadAhead();
    void loaderThread();
    void decompressThread(u32 index);
    static void loaderEntry(void* self);
    static void workerEntry(void* worker);
    struct Worker;
    struct ArchiveFeed;
    // A member of the archive whose members the calling thread finishes now,
    // not finished yet, finished at once: a member's postLoad that asks for
    // a later member of its archive finds it loaded, as it would one read
    // before it. Nothing for any other resource or thread.
    static void finishIfPending(cResource* resource);
    // One folder of the archive build: pushes sub-folders, lists archive names.
    void scanFolder(const char* folder, VxString* stack, u32* stackCount, VxString* names, u32* nameCount);
    void buildArchivesEvent() { buildArchives(); }

    static std::atomic<sResource*> sInstance;

    TypeInfo* mpTypes;  // kTypeCapacity records
    u32 mTypeCount = 0;
    VxString mRootDirectory;
    VxString mResourcePath;
    VxString mNativePath;
    VxString mResourceFolder;
    VxString mNativeFolder;
    cResource* mTable[kBucketCount][kBucketSlots];
    ResourceType* mpResourceType;
    bool mOptimizeEnable = true;
    bool mBuildComplete = false;
    bool mAutoUpdate = true;
    bool mRemoteConvert = true;
    platform::Semaphore mLoadSemaphore;
    cResource* mLoadQueue[kQueueCapacity];
    u32 mLoadQueueLength = 0;
    std::atomic<u32> mLoadCounter{1};

    // Loading threads.
    platform::Thread* mpLoaderThread = nullptr;
    Worker* mpWorkers[kMaxWorkers] = {};
    u32 mWorkerCount = 0;
    ReadAhead* mpReadAhead = nullptr;
    std::atomic<bool> mEndRequest{false};
    std::atomic<bool> mLoaderPaused{false};
    std::atomic<bool> mLoaderBusy{false};
    char mCurrentPath[cResource::kPathSize] = {};  // under the lock
    u32 mCurrentAttr = 0;
};

// One record per concrete resource class: the attribute bits a new
// instance has and the class's extension.
class sResource::TypeInfo : public VxObject {
    VX_DTI_DECLARE(TypeInfo)

public:
    static constexpr u32 kExtensionSize = 32;

    TypeInfo() = default;
    ~TypeInfo() override = default;

    // mAttr, mExt, mName, mSuper, mSize.
    void registerProperties(VxPropertyList* list) override;

    const VxDTI* getClass() const { return mpDTI; }
    const char* getName() const;
    const char* getSuperName() const;
    u32 getInstanceSize() const;

    u32 mAttr = 0;
    const char* mExt = mExtText;
    const VxDTI* mpDTI = nullptr;

private:
    friend class sResource;
    char mExtText[kExtensionSize] = {};
};

// The record of a remote resource source. Nothing in this system creates
// one or reads its file; the class is registered with its properties.
class sResource::RemoteInfo : public VxObject {
    VX_DTI_DECLARE(RemoteInfo)

public:
    static constexpr u32 kTextSize = 64;

    RemoteInfo();
    ~RemoteInfo() override = default;

    // mEnable, mPCName, mFolderName.
    void registerProperties(VxPropertyList* list) override;

    const char* getPCName() const { return mPCName; }
    // Copies at most 63 characters, always terminated.
    void setPCName(const char* text);
    const char* getFolderName() const { return mFolderName; }
    void setFolderName(const char* text);
    const char* getFileName() const { return mFileName; }

    bool mEnable = false;

private:
    char mFileName[kTextSize];
    char mPCName[kTextSize];
    char mFolderName[kTextSize];
    u32 mFileNameLength;
    u32 mPCNameLength = 0;
    u32 mFolderNameLength = 0;
};

// The custom property type "resource": object files store a reference to a
// resource as ("rtype", class name or "null") and ("path", its path), and
// reading them back requests the resource.
class sResource::ResourceType : public VxCustomPropertyType {
public:
    explicit ResourceType(sResource* manager) : mpManager(manager) {}
    const char* getName() const override { return "resource"; }
    // The property's resource as two pairs; returns 2.
    u32 read(VxProperty* property, VxPropertyTextPair* pairs, u32 capacity) override;
    // Requests the named resource (REQ_LOAD_NOW, with REQ_CREATE when the
    // property has ATTR_RESOURCE_FLAG) and stores it: a setter gets it and
    // the request's reference is dropped; a field releases what it held and
    // keeps the new reference. A class name that matches no resource class,
    // or a resource that cannot be had, stores null.
    void write(VxProperty* property, const VxPropertyTextPair* pairs, u32 count) override;

private:
    sResource* mpManager;
};
