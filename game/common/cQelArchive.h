#pragma once
// A list of archives one scene needs, requested together. So far a list
// knows its name only and has no archives of its own, so a requested list
// is loaded at once; an archive that fails counts as loaded, so no wait on
// a list can hang. Frame thread only.

#include <string>
#include <vector>

class cQelArchive {
public:
    explicit cQelArchive(const char* name) : mName(name ? name : "") {}
    virtual ~cQelArchive() = default;

    virtual void load() { mRequested = mLoaded = true; }
    virtual void unload() { mRequested = mLoaded = false; }
    virtual bool isLoaded() const { return mLoaded; }
    bool isRequested() const { return mRequested; }
    const std::string& getName() const { return mName; }

protected:
    bool mLoaded = false;
    bool mRequested = false;

private:
    std::string mName;
};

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

inline void releaseArchiveLists(std::vector<cQelArchive*>& lists) {
    for (cQelArchive* list : lists) {
        list->unload();
        delete list;
    }
    lists.clear();
}
