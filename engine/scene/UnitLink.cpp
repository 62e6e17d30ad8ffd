/*
 * Keeps weak references to units on one doubly linked list and clears them once their unit is
 * gone. A constructor lists the link first, then set gives it a unit and keeps the unit's link
 * count in step. The hook at the end runs refreshAll at frame start, while clearUnit and
 * clearDeletedUnits clear links on demand.
 */
#include "engine/scene/UnitLink.h"

#include <new>

#include "engine/app/sMain.h"
#include "engine/scene/cUnit.h"

// ---- UnitLink ----

UnitLink::UnitLink() { getUnitLinkList().add(this); }

UnitLink::UnitLink(cUnit* unit) : UnitLink() { set(unit); }

UnitLink::UnitLink(const UnitLink& other) : UnitLink() { set(other.mpUnit); }

UnitLink& UnitLink::operator=(const UnitLink& other) {
    if (this != &other) set(other.mpUnit);
    return *this;
}

UnitLink::~UnitLink() {
    set(nullptr);
    getUnitLinkList().remove(this);
}

void UnitLink::set(cUnit* unit) {
    if (unit == mpUnit) return;
    // The unit may have left its live states before this link took it, and that change may already
    // be walked; a new note makes the next refreshAll walk again and drop it.
    if (unit && !unit->isActive()) getUnitLinkList().noteChange();
    if (unit) unit->mLinkCount.fetch_add(1, std::memory_order_relaxed);
    if (mpUnit) mpUnit->mLinkCount.fetch_sub(1, std::memory_order_relaxed);
    mpUnit = unit;
}

void UnitLink::refresh() {
    if (mpUnit && !mpUnit->isActive()) set(nullptr);
}

// ---- UnitLinkList ----

void UnitLinkList::add(UnitLink* link) {
    if (!link) return;
    platform::ScopedLock hold(mLock);
    link->mpPrev = mpLast;
    link->mpNext = nullptr;
    if (mpLast)
        mpLast->mpNext = link;
    else
        mpFirst = link;
    mpLast = link;
}

void UnitLinkList::remove(UnitLink* link) {
    if (!link) return;
    platform::ScopedLock hold(mLock);
    if (link->mpPrev)
        link->mpPrev->mpNext = link->mpNext;
    else if (mpFirst == link)
        mpFirst = link->mpNext;
    if (link->mpNext)
        link->mpNext->mpPrev = link->mpPrev;
    else if (mpLast == link)
        mpLast = link->mpPrev;
}

void UnitLinkList::refreshAll() {
    platform::ScopedLock hold(mLock);
    // A change noted while the walk runs moves the count past this value,
    // so the next refresh walks again.
    const u64 changes = mChanges.load(std::memory_order_acquire);
    if (changes == mWalkedChanges) return;
    mWalkedChanges = changes;
    for (UnitLink* link = mpFirst; link;) {
        // Read before the call, so an override of refresh may take its own link off the list.
        UnitLink* next = link->mpNext;
        link->refresh();
        link = next;
    }
}

void UnitLinkList::clearUnit(cUnit* unit) {
    if (!unit) return;
    platform::ScopedLock hold(mLock);
    // The count ends the walk early: with two links on the unit, the loop stops right after the
    // second is cleared.
    for (UnitLink* link = mpFirst; link && unit->mLinkCount.load(std::memory_order_relaxed) != 0; link = link->mpNext) {
        if (link->mpUnit == unit) link->set(nullptr);
    }
}

void UnitLinkList::clearDeletedUnits() {
    platform::ScopedLock hold(mLock);
    for (UnitLink* link = mpFirst; link; link = link->mpNext) {
        // The state is read through the held pointer, so this has to run while the units still
        // exist.
        if (link->mpUnit && link->mpUnit->getState() == cUnit::STATE_NONE) link->set(nullptr);
    }
}

UnitLinkList& getUnitLinkList() {
    // Never destroyed: links in static storage may outlive any other object.
    alignas(UnitLinkList) static unsigned char storage[sizeof(UnitLinkList)];
    // Built on the first call, so links constructed during static initialization find the list
    // whatever the order of the files.
    static UnitLinkList* list = ::new (storage) UnitLinkList();
    return *list;
}

namespace {
// Weak unit references drop units that stopped being alive before any unit
// pass of the frame reads them.
[[maybe_unused]] const bool gRefreshEveryFrame = sMain::addFrameStartHook([] { getUnitLinkList().refreshAll(); });
}  // namespace
