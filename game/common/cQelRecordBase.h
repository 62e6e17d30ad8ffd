#pragma once
// The base of every game record in the shared memory: the packed form goes
// out through pack and comes in through unpack. A packed form is the same
// length for every record of a kind; one that arrives shorter leaves the
// fields as they were and is counted.
//
// Local changes go through applyChange (or change): each is made at once
// and kept until the record's owner has accepted a write that carries it.
// An image from another program (another member's accepted write, the
// owner's broadcast) replaces the fields as it always did; the changes
// still due are then made again on that image before the next write goes
// out, so a write that is retried carries the change itself (an addition
// adds again, a setting sets again) and never the values it was first made
// on.
//
// Frame thread only.

#include <functional>
#include <vector>

#include "engine/network/SharedMemory.h"

class cQelRecordBase : public nNetwork::nSharedMemory2::CRecord {
    VX_DTI_DECLARE(cQelRecordBase)

public:
    // Empty key, reliable, whole.
    cQelRecordBase() = default;
    cQelRecordBase(const char* key, u8 reliable, u8 delta) : CRecord(key, reliable, delta) {}
    ~cQelRecordBase() override = default;

    // "Name", "Master" and "Lock" (read-only), then the kind's own fields.
    void registerProperties(VxPropertyList* list) override;
    virtual void addRecordProperties(VxPropertyList* list) { (void)list; }
    const char* getNameText() const { return mName.getText(); }
    bool isMaster() const { return mOwnedBySelf != 0; }
    s32 getLockHolder() const { return mLockHolder; }

    // The kind's packed form, big-endian, always getPackedSize() bytes.
    virtual void pack(std::vector<u8>& out) const = 0;
    virtual void unpack(const u8* data) = 0;
    virtual u32 getPackedSize() const = 0;
    virtual void onReadReply(u16 sequence) { (void)sequence; }
    // The kind's update flag, or null for a kind without one.
    virtual u8* getUpdateFlag() { return nullptr; }
    // The date and sequence of a ring log's record; null for other kinds.
    virtual s64* getRingDate() { return nullptr; }
    virtual u8* getRingSequence() { return nullptr; }

    void raiseUpdate() {
        if (u8* f = getUpdateFlag()) *f = 1;
    }
    bool isUpdateRaised() {
        u8* f = getUpdateFlag();
        return f && *f != 0;
    }

    // Packed forms that arrived shorter than the kind's length.
    u32 getShortReads() const { return mShortReads; }

    // One local change: made on the record now, and made again on the
    // current image whenever an image from elsewhere has replaced it
    // before a write carrying the change was accepted. It must capture by
    // value and touch only the record it is given. Raises the update flag.
    using Change = std::function<void(cQelRecordBase&)>;
    void applyChange(Change change);
    // The same for a kind: op(Kind&) on the record.
    template <typename Kind, typename Op>
    static void change(Kind* record, Op op) {
        if (record) record->applyChange([op](cQelRecordBase& r) { op(static_cast<Kind&>(r)); });
    }
    // Changes made and not yet accepted by the owner.
    u32 getPendingChanges() const { return static_cast<u32>(mChanges.size()); }
    // The write steps of the record's events: a write is about to be sent
    // (the changes due are made again first when an image from elsewhere
    // replaced them), and its answer came in or it was given up.
    void beginWrite();
    void endWrite(bool accepted);

    // The engine's image operations.
    void write(VxStream* stream) override;
    void read(VxStream* stream) override;
    void onReadAnswer(u16 requestId) override { onReadReply(requestId); }

    // Dates travel as seconds since 2000-01-01 00:00 at UTC+9; a packed 0
    // is no date. A date (above 0) at or before that moment packs as 1.
    static constexpr s64 kDateBase = 946652400;
    static u32 packDate(s64 time);
    static s64 unpackDate(u32 packed);

    // Where the next entry of a ring of n records goes: dates[i] <= 0 marks
    // an empty record. newest gets the newest record (-1 when all are empty).
    static void ringNext(const s64* dates, const u8* sequences, u32 n, u32* index, u8* sequence, s32* newest = nullptr);

private:
    std::vector<u8> packed() const;
    // The fields from the base image, then every change due, in order.
    void rebuild();

    u32 mShortReads = 0;
    std::vector<Change> mChanges;
    // The image the changes apply to: the record before the first of them,
    // or the last image from elsewhere.
    std::vector<u8> mBase;
    // The fields came from elsewhere since the changes were last made.
    bool mStale = false;
    // The write now out: how many changes it carries and its image.
    u32 mInWrite = 0;
    std::vector<u8> mWriteImage;
};

// The declarations every record kind repeats: its class record, the
// packed length, the constructors (with the key: reliable, replicated,
// difference-coded as `delta` says) and the packed form's two directions.
#define QEL_RECORD_KIND(Name, Size, Delta)                                                                             \
    VX_DTI_DECLARE(Name)                                                                                               \
                                                                                                                       \
public:                                                                                                                \
    static constexpr u32 kPackedSize = Size;                                                                           \
    Name() = default;                                                                                                  \
    explicit Name(const char* key) : cQelRecordBase(key, 1, Delta) {}                                                  \
    ~Name() override = default;                                                                                        \
    void pack(std::vector<u8>& out) const override;                                                                    \
    void unpack(const u8* data) override;                                                                              \
    u32 getPackedSize() const override { return kPackedSize; }                                                         \
    void addRecordProperties(VxPropertyList* list) override;

// Big-endian helpers of the packed forms.
namespace qelPacked {
inline void putU8(std::vector<u8>& o, u32 v) { o.push_back(static_cast<u8>(v)); }
inline void putU16(std::vector<u8>& o, u32 v) {
    o.push_back(static_cast<u8>(v >> 8));
    o.push_back(static_cast<u8>(v));
}
inline void putU32(std::vector<u8>& o, u32 v) {
    putU16(o, v >> 16);
    putU16(o, v);
}
inline u16 getU16(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }
inline u32 getU32(const u8* p) {
    return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
}
}  // namespace qelPacked
