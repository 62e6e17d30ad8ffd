#pragma once
// A list of archives one scene needs. Each list class names its archives
// with their load priorities (60 for what the boot and every screen need
// first, 30 for the rest); loading a list requests them from the archive
// manager, unloading lets them go. Both programs have every list; they are
// made by class name. Frame thread only.

#include <vector>

#include "engine/core/VxArray.h"
#include "engine/core/VxObject.h"

class cQelArchive : public VxObject {
    VX_DTI_DECLARE(cQelArchive)

public:
    static constexpr u32 kFirstPriority = 60;
    static constexpr u32 kDefaultPriority = 30;
    static constexpr u32 kNameSize = 64;

    class cQelArchiveData : public VxObject {
        VX_DTI_DECLARE(cQelArchiveData)

    public:
        u32 mRequestNo = 0;  // the manager's number, 0 until requested
        char mName[kNameSize] = {};
        u32 mPriority = kDefaultPriority;
    };

    cQelArchive();
    ~cQelArchive() override;
    cQelArchive(const cQelArchive&) = delete;
    cQelArchive& operator=(const cQelArchive&) = delete;

    // Appends the list's archives (each list class).
    virtual void makeList() = 0;
    // How many archives makeList appends.
    virtual u32 getCount() const = 0;

    // Appends an archive, not yet requested. A null or empty name, or one
    // of more than 63 characters, is refused (no archive has one).
    void add(const char* name, u32 priority = kDefaultPriority);
    // Makes the list and requests each archive with its priority. Loading
    // twice requests every archive twice (two owners each).
    void load();
    // True when the manager reports every request loaded; an empty list
    // is loaded. Without a manager nothing can load or be waited for, so a
    // list counts as loaded.
    bool isLoaded() const;
    // Lets every request go and empties the list; it can be loaded again.
    void unload();

    u32 getEntryCount() const { return mList.getLength(); }
    const cQelArchiveData* getEntry(u32 index) const;

protected:
    VxArray mList;
};

// Makes the list of the registered class of that name; null when no list
// class has it.
cQelArchive* createArchiveList(const char* className);

// A flow's archive lists: it owns them, in the order it asked for them.
// Requesting loads a list and keeps it; releasing unloads and deletes every
// list.
inline void requestArchiveList(std::vector<cQelArchive*>& lists, cQelArchive* list) {
    if (!list) return;
    list->load();
    lists.push_back(list);
}

inline bool areArchiveListsLoaded(const std::vector<cQelArchive*>& lists) {
    for (const cQelArchive* list : lists)
        if (!list->isLoaded()) return false;
    return true;
}

// Whether every archive list an area holds has loaded; objects of other
// classes are passed over.
bool areArchiveListsLoaded(const VxArray& lists);

inline void releaseArchiveLists(std::vector<cQelArchive*>& lists) {
    for (cQelArchive* list : lists) delete list;  // the destructor unloads
    lists.clear();
}
