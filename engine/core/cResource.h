#pragma once
// Base of every loadable resource (rArchive, rModel, rTexture, the game's r*
// classes). Resources are never created or deleted by their users: they ask
// the resource manager (sResource) for one by class record and path and give
// it back with release().
//
// The state bits, the quality and the load tag share one atomic word, since
// the thread that finishes a load writes them while others poll the state.
// The reference count is changed under the manager's lock.

#include <atomic>

#include "engine/core/VxObject.h"

class VxStream;

class cResource : public VxObject {
    VX_DTI_DECLARE(cResource)

public:
    static constexpr u32 kSignature = 0x5253;
    // mPath holds at most 63 characters and the terminator.
    static constexpr u32 kPathSize = 64;

    // mState bits. A resource with neither LOADED nor FAILED is pending.
    static constexpr u32 STATE_LOADED = 0x01;
    static constexpr u32 STATE_FAILED = 0x10;
    static constexpr u32 STATE_ABANDONED = 0x40;
    // A table entry in one of these states is stale: the next request for
    // its key replaces it by a fresh object.
    static constexpr u32 STATE_STALE = STATE_FAILED | STATE_ABANDONED;

    // mAttr bits that the engine interprets.
    static constexpr u32 ATTR_CREATABLE = 0x0004;  // class: create() may stand in for a missing file
    static constexpr u32 ATTR_HAS_NATIVE = 0x0008;  // class: has a native counterpart (getNativeResource)
    static constexpr u32 ATTR_NATIVE = 0x0010;  // class: lives under the native folder
    static constexpr u32 ATTR_LATE_MATCH = 0x0020;  // class: a later class of the same extension wins
    static constexpr u32 ATTR_HDD_CACHE = 0x0040;  // manager: load through the HDD cache
    static constexpr u32 ATTR_FROM_STREAM = 0x0080;  // manager: entered from a stream or without a file
    static constexpr u32 ATTR_BACKGROUND = 0x0200;  // manager: requested for background loading
    static constexpr u32 ATTR_MARKED = 0x0800;  // manager: requested with flag 0x0100

    static constexpr u32 kDefaultQuality = 2;
    static constexpr u32 kMaxQuality = 4;

    cResource();
    ~cResource() override;
    cResource(const cResource&) = delete;
    cResource& operator=(const cResource&) = delete;

    // mPath, mID, mRefCount, mSize, mAttr, mTag, mState, mQuality.
    void registerProperties(VxPropertyList* list) override;

    // Time stamp of a resource file (seconds since 1970): its creation time
    // for a native resource, else its last-write time; 0 when not found.
    virtual u64 getFileTime(const char* path);
    // The class's file extension ("arc", "tex", ...). The text must stay
    // valid for the life of the program (the manager keeps a copy anyway).
    virtual const char* getExtension() const;
    virtual bool streamHook(VxStream* stream);
    // Builds empty content for a resource whose file is missing (classes
    // with ATTR_CREATABLE, requests with flag 0x0040). The result is ignored.
    virtual bool create();
    // Runs after a successful load; false turns the load into a failure.
    virtual bool postLoad();
    // Reads the content from the stream; every concrete class overrides it.
    virtual bool load(VxStream* stream);
    virtual bool save(VxStream* stream);
    // Writes the binary native form of a resource loaded from a text form.
    virtual bool saveNative(VxStream* stream);
    virtual bool saveNative(VxStream* stream, u32 option);
    // Drops the content.
    virtual void unload();

    // One more reference, through the manager. False (and nothing changed)
    // when the count is not positive: the object is already on its way out.
    bool addRef();
    // One reference less, through the manager; the last one takes the
    // resource out of the manager's table and deletes it. A count that
    // would go below zero is refused.
    void release();

    // ---- The flag word ----
    u32 getState() const { return mFlagWord.load(std::memory_order_acquire) & 0xFFu; }
    // Stores the low 8 bits of the value as the state; quality and tag stay.
    void setState(u32 state);
    // Adds state bits; the others stay.
    void addState(u32 bits) { mFlagWord.fetch_or(bits & 0xFFu, std::memory_order_acq_rel); }
    bool isLoaded() const { return (getState() & STATE_LOADED) != 0; }
    bool isFailed() const { return (getState() & STATE_FAILED) != 0; }
    bool isPending() const { return (getState() & (STATE_LOADED | STATE_FAILED)) == 0; }
    bool isStale() const { return (getState() & STATE_STALE) != 0; }
    u32 getQuality() const { return (mFlagWord.load(std::memory_order_acquire) >> 8) & 7u; }
    // Stores the low 3 bits of the value.
    void setQuality(u32 quality);
    u32 getTag() const { return mFlagWord.load(std::memory_order_acquire) >> 11; }
    // Stores the low 21 bits of the value.
    void setTag(u32 tag);
    u32 getFlagWord() const { return mFlagWord.load(std::memory_order_acquire); }

    // ---- Other fields ----
    const char* getPath() const { return mPath; }
    // Copies at most 63 characters; false (path emptied) when the text is
    // longer, so that no caller works on a cut path.
    bool setPath(const char* path);
    u64 getID() const { return mID; }
    s32 getRefCount() const;
    u32 getAttr() const;
    // Adds attribute bits atomically (the manager marks shared resources).
    void addAttr(u32 bits);
    u32 getSize() const { return mSize; }
    bool isValid() const { return mSignature == kSignature; }

    // Fields, in record order.
    u32 mSignature;
    char mPath[kPathSize];
    s32 mRefCount;
    u32 mAttr;

private:
    // mState in bits 0-7, mQuality in bits 8-10, mTag in bits 11-31.
    std::atomic<u32> mFlagWord;

public:
    u32 mSize;
    // The resource key: the class identifier in the high half, the path
    // hash in the low half.
    u64 mID;

private:
    // Property accessors.
    const char* getPathProperty() const { return mPath; }
    void setPathProperty(const char*) {}
    u32 getStateProperty() const { return getState(); }
    void setStateProperty(u32 value) { setState(value); }
    u32 getQualityProperty() const { return getQuality(); }
    void setQualityProperty(u32 value) { setQuality(value); }
    u32 getTagProperty() const { return getTag(); }
    void setTagProperty(u32 value) { setTag(value); }

    friend class sResource;
};
