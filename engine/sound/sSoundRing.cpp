/*
 * Manages the storage of the request rings and the references their records carry. A writer fills
 * the slot that reserve hands out, while discard and freeStorage clear records and release what
 * they held. detach only empties a record and leaves the release to its caller, so that drain can
 * release after dropping the publish lock.
 */
#include "engine/sound/sSoundRing.h"

#include <new>

#include "engine/core/cResource.h"

void sSound::SeEntry::clear() {
    cResource* refs[2] = {};
    detach(refs);
    for (cResource* r : refs)
        if (r) r->release();
}

void sSound::SeEntry::detach(cResource* (&refs)[2]) {
    refs[0] = mRequestRef;
    refs[1] = mExtraRef;
    *this = SeEntry{};
}

void sSound::StreamEntry::clear() {
    cResource* refs[2] = {};
    detach(refs);
    for (cResource* r : refs)
        if (r) r->release();
}

void sSound::StreamEntry::detach(cResource* (&refs)[2]) {
    refs[0] = mRequestRef;
    refs[1] = nullptr;
    *this = StreamEntry{};
}

template <class Entry>
void sSound::Ring<Entry>::releaseRefs(cResource* (&refs)[2]) {
    for (cResource* r : refs)
        if (r) r->release();
}

template <class Entry>
bool sSound::Ring<Entry>::allocate(u32 n) {
    freeStorage();
    if (n == 0) return false;
    mpEntries = new (std::nothrow) Entry[n];
    if (!mpEntries) return false;
    mSize = n;
    mRead = 0;
    mPublished = 0;
    mWrite = 0;
    return true;
}

template <class Entry>
void sSound::Ring<Entry>::freeStorage() {
    if (!mpEntries) return;
    for (u32 i = 0; i < mSize; ++i) mpEntries[i].clear();
    delete[] mpEntries;
    mpEntries = nullptr;
    mSize = 0;
    mRead = 0;
    mPublished = 0;
    mWrite = 0;
}

template <class Entry>
Entry* sSound::Ring<Entry>::reserve() {
    if (!mpEntries) return nullptr;
    const u32 at = mWrite.load(std::memory_order_relaxed);
    // One slot stays unused, or a full ring would look empty: with 4 records, read at 0 and write
    // at 3, next(3) is 0 and the post is refused.
    if (next(at) == mRead.load(std::memory_order_acquire)) return nullptr;
    return &mpEntries[at];
}

template <class Entry>
void sSound::Ring<Entry>::discard() {
    if (!mpEntries) return;
    const u32 write = mWrite.load();
    for (u32 i = mRead.load(); i != write; i = next(i)) mpEntries[i].clear();
    mRead = write;
    mPublished = write;
}

// The templates are defined in this file, so both kinds must be instantiated here for other files
// to link.
template class sSound::Ring<sSound::SeEntry>;
template class sSound::Ring<sSound::StreamEntry>;
