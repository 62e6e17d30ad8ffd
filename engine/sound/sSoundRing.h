#pragma once
// The request rings of the sound system: records written by any thread,
// published once per frame by the frame step and drained by the update
// thread's tick.
//
// A ring of n records holds at most n - 1: from the read position R to the
// published position P the records are visible to the update thread; from
// P to the write position W they are written but not yet published.
//
// Readers of the queued records on other threads (the queries of what is
// still to play) hold the writer lock and the publish lock; the drain clears
// each record it has handled and moves R past it under the publish lock, so
// that no record is zeroed under a reader. The publish lock is the innermost
// lock: nothing is taken, and no reference released, while it is held.

#include <atomic>

#include "engine/scene/UnitLink.h"
#include "engine/sound/sSound.h"

// The fields both kinds of record share, in record order.
struct sSound::RequestEntry {
    cResource* mRequest = nullptr;  // null: any request
    s32 mNumber = -1;  // -1: any
    intptr_t mObject = -1;  // the requesting object; -1: any
    u32 mCommand = 0;
    u32 mKind = 0;
    u32 mData[5] = {};  // play: x, y, z, a fourth word, the joint
    UnitLink mModel;  // play in position mode 2: the model
    VoiceCallback mCallback = nullptr;
    void* mCallbackData = nullptr;
    u8 mFollowLinks = 0;
    u32 mTag = 0;
    cResource* mRequestRef = nullptr;  // counted reference while queued
};

struct sSound::SeEntry : RequestEntry {
    cResource* mExtraRef = nullptr;  // counted reference while queued
    u32 mReserved = 0;

    // Releases the references and zeroes the record.
    void clear();
    // Zeroes the record and hands its references to the caller, who
    // releases them (null where there is none).
    void detach(cResource* (&refs)[2]);
};

struct sSound::StreamEntry : RequestEntry {
    u8 mReserved = 0;

    void clear();
    void detach(cResource* (&refs)[2]);
};

template <class Entry>
class sSound::Ring {
public:
    Ring() = default;
    ~Ring() { freeStorage(); }
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;

    // n records, all clear, positions at the start. False (the ring left
    // empty) when they cannot be had.
    bool allocate(u32 n);
    // Clears every record and frees them; the ring then drops every post.
    void freeStorage();
    bool hasStorage() const { return mpEntries != nullptr; }
    u32 size() const { return mSize; }

    // Writer lock held by the caller: the record at W, to be filled and then
    // committed; null when the ring is full (or has no storage).
    Entry* reserve();
    // Writer lock held: moves W past the record reserved, so that a publish
    // only ever takes whole records.
    void commit() { mWrite.store(next(mWrite.load(std::memory_order_relaxed)), std::memory_order_release); }
    // Publish lock held by the caller: P = W.
    void publish() { mPublished.store(mWrite.load(std::memory_order_acquire), std::memory_order_release); }
    // Records written and not yet consumed, and those published.
    u32 queuedCount() const { return distance(mRead.load(), mWrite.load()); }
    u32 publishedCount() const { return distance(mRead.load(), mPublished.load()); }
    // Clears every record from R to W and moves R, P to W (both locks held).
    void discard();
    // Calls fn for every published record, clears it and moves R to P. The
    // handlers run without the ring's locks; each record is given back under
    // the publish lock and its references released after.
    template <class F>
    void drain(F&& fn) {
        const u32 published = mPublished.load(std::memory_order_acquire);
        u32 read = mRead.load(std::memory_order_relaxed);
        while (read != published) {
            fn(mpEntries[read]);
            cResource* refs[2] = {};
            {
                platform::ScopedLock p(mPublishLock);
                mpEntries[read].detach(refs);
                read = next(read);
                mRead.store(read, std::memory_order_release);
            }
            releaseRefs(refs);
        }
    }
    // Calls fn for every record from R to P (update thread).
    template <class F>
    void forEachPublished(F&& fn) const {
        const u32 published = mPublished.load(std::memory_order_acquire);
        for (u32 i = mRead.load(std::memory_order_relaxed); i != published; i = next(i)) fn(mpEntries[i]);
    }
    // Calls fn for every record from R to W (writer lock held by the caller;
    // the publish lock is taken here, so that the drain clears none of them
    // meanwhile). fn takes no lock of the sound system.
    template <class F>
    void forEachQueued(F&& fn) {
        platform::ScopedLock p(mPublishLock);
        for (u32 i = mRead.load(); i != mWrite.load(); i = next(i)) fn(mpEntries[i]);
    }

    platform::RecursiveMutex mWriteLock;
    platform::RecursiveMutex mPublishLock;

private:
    static void releaseRefs(cResource* (&refs)[2]);
    u32 next(u32 i) const { return i + 1 == mSize ? 0 : i + 1; }
    u32 distance(u32 from, u32 to) const { return to >= from ? to - from : to + mSize - from; }

    Entry* mpEntries = nullptr;
    u32 mSize = 0;
    // Writers read R and the frame thread reads W without the other's lock.
    std::atomic<u32> mRead{0};
    std::atomic<u32> mPublished{0};
    std::atomic<u32> mWrite{0};
};

class sSound::SeRing final : public Ring<SeEntry> {};
class sSound::StreamRing final : public Ring<StreamEntry> {};
