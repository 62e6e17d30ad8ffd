#pragma once
// The game's archive manager: loads the archives the scenes' lists ask for
// in the background, one at a time and highest priority first, and counts
// the owners of each archive so that an archive shared by several lists is
// let go with the last of them.
//
// An archive the resource system cannot give, or that fails to load, is
// still reported loaded: its members are found missing by their users.
// All calls come from the frame thread; request and release take the
// system's conditional lock.

#include "engine/core/VxArray.h"
#include "engine/core/cSystem.h"

class rArchive;

class sExtArchiveManager : public cSystem {
    VX_DTI_DECLARE(sExtArchiveManager)

public:
    static constexpr u32 kDefaultPriority = 30;
    static constexpr u32 kNameSize = 64;

    // One archive and its owners, found by its name.
    class cArchiveInfo : public VxObject {
        VX_DTI_DECLARE(cArchiveInfo)

    public:
        cArchiveInfo() = default;
        // Copies at most 63 characters of the name.
        cArchiveInfo(const char* name, u32 priority, u32 requestNo);
        ~cArchiveInfo() override;
        cArchiveInfo(const cArchiveInfo&) = delete;
        cArchiveInfo& operator=(const cArchiveInfo&) = delete;

        void registerProperties(VxPropertyList* list) override;

        char mName[kNameSize] = {};
        u32 mPriority = kDefaultPriority;
        u32 mRequestNo = 0;
        rArchive* mpArchive = nullptr;
        u32 mRefCount = 1;
        bool mLoading = false;
    };

    sExtArchiveManager();
    ~sExtArchiveManager() override;

    // The one manager of the program, null when there is none.
    static sExtArchiveManager* getInstance();

    void reset() override {}
    // Retires a finished load and starts the next one (see the .cpp).
    void update() override;
    void buildDebugMenu(VxPropertyList*) override {}
    void shiftOrigin(const VxVector4&, u32) override {}
    // Numbers are handed out from 1 again.
    virtual void resetRequestCount();

    void registerProperties(VxPropertyList* list) override;

    // The request number of the named archive: a name already asked for
    // gets one more owner and keeps its priority; a new one is queued. 0
    // for a null or empty name or one of more than 63 characters, which no
    // archive has.
    u32 request(const char* name, u32 priority = kDefaultPriority);
    // True once the archive has finished loading, whether or not it
    // loaded; false for 0, a pending number or one no entry has.
    bool isLoaded(u32 requestNo) const;
    // Drops one owner of a loaded archive; the last one lets the archive
    // go. A pending or unknown number is left alone.
    void release(u32 requestNo);

    u32 getRequestCount() const { return mRequestCount; }
    u32 getPendingCount() const { return mPending.getLength(); }
    u32 getLoadedCount() const { return mLoaded.getLength(); }
    const cArchiveInfo* getPending(u32 index) const;
    const cArchiveInfo* getLoaded(u32 index) const;
    // The entry of a number, pending or loaded; null when there is none.
    const cArchiveInfo* find(u32 requestNo) const;

private:
    static cArchiveInfo* infoAt(const VxArray& list, u32 index);
    static s32 indexOfNumber(const VxArray& list, u32 requestNo);
    static cArchiveInfo* findByName(const VxArray& list, const char* name);
    bool retireFinished();
    void startNext();

    u32 mRequestCount = 0;
    VxArray mPending;
    VxArray mLoaded;
};
