#pragma once
// A weak reference to a unit: it drops the unit by itself once the unit is
// no longer new or active. Every link of the program is on one global list
// (getUnitLinkList), and the frame pacing refreshes the whole list at the
// start of every frame, before any unit pass, so a link to a unit killed in
// frame N reads null from the start of frame N+1 on.
//
// The owner assigns the unit (link = unit) and reads it (link.get(), or the
// link as a pointer); null means gone. A link never holds a deleted unit:
// each unit counts the links that hold it, and a unit deleted while still
// held (taken off its line by other code and deleted, or deleted by the
// unit manager's reset) clears those links itself.

#include <atomic>

#include "engine/base/VxTypes.h"
#include "platform/sys/Mutex.h"

class cUnit;

class UnitLink {
public:
    // An empty link, added at once to the global list.
    UnitLink();
    explicit UnitLink(cUnit* unit);
    // A copy is a link of its own on the list, holding the same unit.
    UnitLink(const UnitLink& other);
    UnitLink& operator=(const UnitLink& other);
    // Takes the link off the global list.
    virtual ~UnitLink();

    // Drops the unit when it is neither new nor active.
    virtual void refresh();

    UnitLink& operator=(cUnit* unit) {
        set(unit);
        return *this;
    }
    void set(cUnit* unit);
    cUnit* get() const { return mpUnit; }
    operator cUnit*() const { return mpUnit; }
    cUnit* operator->() const { return mpUnit; }

    UnitLink* getNext() const { return mpNext; }
    UnitLink* getPrev() const { return mpPrev; }

private:
    friend class UnitLinkList;

    UnitLink* mpNext = nullptr;
    UnitLink* mpPrev = nullptr;
    cUnit* mpUnit = nullptr;
};

// The global list of links. add, remove and refreshAll always take the
// list's lock.
//
// A link loses its unit only when the unit leaves new and active, so the
// list counts those changes (noteChange: every unit state change to dying,
// dead or none, and every link given a unit that is not alive) and
// refreshAll walks the links only when the count moved since its last walk;
// otherwise no link holds a unit to drop. refresh is meant for exactly that
// drop: an override that does other work is not called on every frame.
class UnitLinkList {
public:
    UnitLinkList() = default;
    UnitLinkList(const UnitLinkList&) = delete;
    UnitLinkList& operator=(const UnitLinkList&) = delete;

    // Appends the link at the end.
    void add(UnitLink* link);
    // Joins the link's neighbours; the link's own pointers stay as they are.
    void remove(UnitLink* link);
    // Calls refresh on every link, first to last, when a change was noted
    // since the last walk.
    void refreshAll();
    // Any thread: a unit left new and active, or a link took a unit that is
    // not alive; the next refreshAll walks the links.
    void noteChange() { mChanges.fetch_add(1, std::memory_order_release); }
    // Clears every link that holds the unit.
    void clearUnit(cUnit* unit);
    // Clears every link whose unit's state is none: units being deleted.
    void clearDeletedUnits();

    UnitLink* getFirst() const { return mpFirst; }
    UnitLink* getLast() const { return mpLast; }

private:
    UnitLink* mpFirst = nullptr;
    UnitLink* mpLast = nullptr;
    platform::RecursiveMutex mLock;
    // Changes noted, and the count the last walk started from (under the
    // lock); they start apart, so the first refreshAll walks.
    std::atomic<u64> mChanges{1};
    u64 mWalkedChanges = 0;
};

// The one list of the process; it lives until the process ends.
UnitLinkList& getUnitLinkList();
