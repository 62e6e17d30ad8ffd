#pragma once
// The distributed shared memory: named records kept identical on every
// member of the session. Each record has one owner among the members,
// chosen on a ring of virtual nodes (50 per member) by the record's
// registration position; the owner arbitrates the record's lock, applies
// writes and sends every change to the other members. Records travel whole
// or in a change encoding against the last image all members hold.
//
// Messages (tag 5 for index 0, 6 for index 1), bytes:
//   0     (mode << 4) | op
//   1-4   record key, most significant byte first
//   5-6   request id, most significant byte first (not for op 4)
//   ...   the image for ops 3, 4 and 7
// ops: 0 lock (mode 0 wait, 1 refuse when locked, 2 take over), 1 unlock,
// 2 read, 3 write (mode 4: without the lock), 4 update (mode 1: a whole
// image that becomes the reference, sent to a member that joined or to a
// record's new owner), 5 granted, 6 refused, 7 read answer; 8-15 ignored.
// Change encoding, most significant bit first: per byte 0 when unchanged,
// else 1 and the 8 bits of (new - reference) mod 256; zero bits fill the
// last byte.
//
// Messages are outside bytes: one shorter than its header is ignored; a
// change encoding that is empty, cut short or not the reference's size is
// refused; an image never lands past the reference. A delta record's image
// must keep the size of its reference (write and broadcast refuse another).

#include <unordered_map>
#include <vector>

#include "engine/core/VxObject.h"
#include "engine/core/VxString.h"
#include "engine/network/Session.h"

class VxStream;

namespace nNetwork {
class ReceiveHandler;

namespace nSharedMemory2 {

class CNode;
class Object;

class CRecord : public VxObject {
    VX_DTI_DECLARE(CRecord)

public:
    // Reliable, whole, broadcast, no name.
    CRecord();
    // The key is the CRC-32C of the name (register all ones, no final
    // inversion).
    CRecord(const char* name, u8 reliable, u8 delta);
    ~CRecord() override;

    // The record's image out and in; empty here.
    virtual void write(VxStream* stream) { (void)stream; }
    virtual void read(VxStream* stream) { (void)stream; }
    // After a read answer was applied.
    virtual void onReadAnswer(u16 requestId) { (void)requestId; }

    static u32 keyOf(const char* name);
    // The image as write makes it (at most 4096 bytes).
    std::vector<u8> image();
    // The image read into the record.
    void apply(const std::vector<u8>& image);
    // The reference becomes the image; false (unchanged) for an image of
    // another size than an existing reference.
    bool setReference(const std::vector<u8>& image);

    CNode* mpOwner = nullptr;
    VxString mName;
    s32 mLockHolder = -1;
    u8 mReliable = 1;
    u8 mDelta = 0;
    u8 mBroadcast = 1;
    u8 mOwnedBySelf = 0;
    u32 mKey = 0;
    u8* mpReference = nullptr;
    u32 mReferenceSize = 0;
    // Owned here since the last rebalance, and its current image not yet
    // handed over by the previous owner: requests are refused meanwhile.
    // When no image has come within Object::kHandoverWaitMs, this member
    // reads the record from the member it moved from (Object::update).
    bool mAwaitingImage = false;
    // When the wait began or the record was last read for it (network
    // clock, milliseconds).
    u64 mAwaitingSince = 0;
    // An image came from another member (an update or a read answer), or
    // this member's copy counts as current (it did not join late).
    bool mSynced = false;
    // The owner's member index at the last rebalance, -1 before.
    s32 mOwnerMember = -1;
};

class CNode : public VxObject {
    VX_DTI_DECLARE(CNode)

public:
    explicit CNode(s32 member = -1) : mMember(member) {}
    ~CNode() override = default;
    s32 mMember;
};

// The ring: keys of virtual nodes in ascending order, each to its node.
class CConsistentHash : public VxObject {
    VX_DTI_DECLARE(CConsistentHash)

public:
    static constexpr u32 kVirtualNodes = 50;

    CConsistentHash() = default;
    ~CConsistentHash() override { clear(); }

    void init(u32 virtualNodes = kVirtualNodes);
    // The node's keys enter the ring (the ring owns the node from then
    // on); false when not initialised, for a null node or one whose member
    // is on the ring already.
    bool addNode(CNode* node);
    // One named virtual node of the node enters the ring under the map hash
    // of its name (the ring owns the node from its first key on); false
    // when not initialised, for a null node or a key on the ring already.
    bool addKey(const char* name, CNode* node);
    // The member's keys leave the ring and its node is deleted.
    void removeNode(s32 member);
    // The node of the first key not below the hash, else of the smallest
    // key; null for an empty ring.
    CNode* lookup(u32 hash) const;
    // The same, passing over the member's keys: the owner the hash has on
    // the ring without that member. Null when no other member is on it.
    CNode* lookupOther(u32 hash, s32 member) const;
    CNode* findNode(s32 member) const;
    // Every key out, every node deleted once.
    void clear();
    // The key of the member's virtual node v: the map hash of the text
    // "shm_node_no_<member>\n<v>".
    static u32 nodeKey(s32 member, u32 v);

    bool mInitialised = false;
    u32 mVirtualNodes = kVirtualNodes;

private:
    struct Entry {
        u32 mKey;
        CNode* mpNode;
    };
    bool insertKey(u32 key, CNode* node);
    std::vector<Entry> mEntries;
    std::vector<CNode*> mNodes;
};

// Told of answers to the requests of this member.
class ReplyListener : public VxObject {
public:
    ReplyListener() = default;
    ~ReplyListener() override = default;
    virtual void onGranted(u16 requestId) { (void)requestId; }
    virtual void onRefused(u16 requestId) { (void)requestId; }
    virtual void onReadAnswer(u16 requestId) { (void)requestId; }
};

class CProtocol : public VxObject {
    VX_DTI_DECLARE(CProtocol)

public:
    CProtocol() = default;
    ~CProtocol() override = default;
    // Through session slot 0, reliable (0x10) or with queue class 4; false
    // while inactive or without a session.
    virtual bool send(const void* data, u32 size, u32 target, bool reliable);

    Object* mpObject = nullptr;
    u32 mTag = 6;
    bool mActive = false;
};

class Object : public VxObject {
    VX_DTI_DECLARE(Object)

public:
    static constexpr u32 TAG_CENTRAL = 5;
    static constexpr u32 TAG_DISTRIBUTED = 6;
    static constexpr u32 kImageCapacity = 4096;
    // How long a new owner waits for a record's image from the previous
    // owner before it reads the record itself: the reliable protocol's
    // longest resend window, within which a handover on its way arrives.
    static constexpr u32 kHandoverWaitMs = 1024;
    enum Op : u8 {
        OP_LOCK = 0,
        OP_UNLOCK = 1,
        OP_READ = 2,
        OP_WRITE = 3,
        OP_UPDATE = 4,
        OP_GRANTED = 5,
        OP_REFUSED = 6,
        OP_READ_ANSWER = 7,
    };
    static constexpr u8 MODE_WAIT = 0;
    static constexpr u8 MODE_REFUSE = 1;
    static constexpr u8 MODE_TAKE_OVER = 2;
    static constexpr u8 MODE_UNLOCKED_WRITE = 4;
    static constexpr u8 MODE_WHOLE = 1;

    Object();
    // Stops, then deletes the records it owns.
    ~Object() override;

    // Refused when started or without session slot 0: listens to the
    // session, initialises the ring, registers the receive handler of the
    // index's tag; request ids start at 0.
    bool start(s32 index);
    void stop();
    void setReplyListener(ReplyListener* listener) { mpReplyListener = listener; }
    // False when the key is registered already.
    bool addRecord(CRecord* record);
    void removeRecord(const char* name);
    CRecord* findRecord(const char* name) const;
    // Through the index by key: no scan of the records.
    CRecord* findRecordByKey(u32 key) const;
    // Owners anew (default member, -1 for the host) for undistributed
    // objects); the number of records owned here. After a member joined,
    // the records owned here until now go whole to it (mode 1). After a
    // member left, the records taken over from it go whole to every other
    // member (mode 1): the leaver may have sent its last changes to some
    // members only. A member whose record moved from a leaver to another
    // member reads it there, in case the leaver's last change reaches it
    // after the new owner's image.
    s32 rebalance(s32 defaultMember);

    bool lock(u16* requestId, u32 key, u8 mode);
    bool unlock(u16* requestId, u32 key);
    bool write(u16* requestId, u32 key, CRecord* source, u8 mode);
    // An op-4 update with the record's image to the target.
    bool broadcast(u32 target, u32 key, CRecord* record);

    // One received message from the member of that index.
    void receive(s32 sender, const void* data, u32 size);
    // The frame step (sNetwork::update): a record that has waited
    // kHandoverWaitMs for its image is read from the member it moved from
    // (the record's owner on the ring without this member), else from the
    // host or any other member, and again every kHandoverWaitMs until the
    // answer comes; alone in the session, this member's image counts. A
    // late joiner's shared record whose first whole image has not come
    // within kHandoverWaitMs of joining is read from its owner, again every
    // kHandoverWaitMs until it is in.
    void update();

    // Session events (through the embedded listener).
    void onMemberJoin(s32 index);
    void onMemberLeave(s32 index);
    void onHostChange(s32 index);

    CConsistentHash mRing;
    CProtocol* mpProtocol = nullptr;
    ReplyListener* mpReplyListener = nullptr;
    // In registration order. Read it freely; records enter and leave only
    // through addRecord and removeRecord, which keep mByKey beside it, and
    // keep the key they entered with.
    std::vector<CRecord*> mRecords;
    bool mDistributed = false;
    u16 mNextRequestId = 0;
    bool mStarted = false;
    bool mOwnsRecords = true;
    struct Pending {
        u32 mKey;
        s32 mMember;
        u16 mRequestId;
    };
    std::vector<Pending> mPending;
    // Members that joined since the last rebalance (bits).
    u32 mJoined = 0;
    // Members that left since the last rebalance (bits).
    u32 mLeft = 0;
    // Reads this member made itself to take a moved record's image from
    // its new owner or from the member it moved from; their answers are
    // not reported. The latest kMaxOwnReads are kept.
    std::vector<u16> mResyncReads;
    static constexpr u32 kMaxOwnReads = 256;
    // This member joined a session that had members already.
    bool mJoinedLate = false;

private:
    class Listener : public SessionListener {
    public:
        explicit Listener(Object* owner) : mpOwner(owner) {}
        void onMemberJoin(s32 index, const VxNetMemberInfo*) override { mpOwner->onMemberJoin(index); }
        void onMemberLeave(s32 index, const VxNetMemberInfo*) override { mpOwner->onMemberLeave(index); }
        void onHostChange(s32 index, u32) override { mpOwner->onHostChange(index); }

    private:
        Object* mpOwner;
    };

    Session* session() const;
    s32 selfIndex() const;
    u16 nextRequest(u16* out);
    // The image in the record's form: a delta record's change encoding
    // against its reference (false when the sizes differ), else whole.
    bool encode(CRecord* record, const std::vector<u8>& image, bool whole, std::vector<u8>& out);
    // The image a message carries: false when a change encoding is empty,
    // cut short or does not match the reference.
    bool decode(CRecord* record, const u8* body, u32 size, bool whole, std::vector<u8>& out);
    bool sendTo(CRecord* record, u32 target, u8 op, u8 mode, u16 requestId, const std::vector<u8>* body);
    void answer(CRecord* record, s32 to, u8 op, u16 requestId);
    void serveQueue();
    // The requests waiting for the record are refused (it moved away).
    void refuseQueued(u32 key);
    void freeLocksOf(s32 member);
    // Applies a received image; the reference follows for a delta record.
    void takeImage(CRecord* record, const std::vector<u8>& image);
    // The member to read the record at registration position `position`
    // from while it waits for its image; -1 when no other member is in the
    // session.
    s32 imageSource(u32 position) const;
    // This member's own reads: listed, and taken off when answered (false
    // for a read that is not one of them).
    void addOwnRead(u16 requestId);
    bool takeOwnRead(u16 requestId);

    Listener mListener;
    ReceiveHandler* mpHandler = nullptr;
    // Every record of mRecords under its key (keys are unique there).
    std::unordered_map<u32, CRecord*> mByKey;
    // The owner of every record while records are not spread over the
    // members: its member number is set to the wanted member at each
    // rebalance. One per shared memory, so that the two shared memories
    // never change each other's owner.
    CNode mSingleOwnerNode;
};

}  // namespace nSharedMemory2
}  // namespace nNetwork
