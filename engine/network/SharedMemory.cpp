/*
 * Shares a set of keyed records between up to 16 session members. Each record has one owner, which
 * alone grants locks and applies writes, then sends the result on when the record is broadcast.
 * rebalance() picks the owners, either one member for all records or by a hash ring, and must run
 * before lock(), unlock() or write() can send. Outgoing messages pass through sendTo() and the
 * protocol; incoming ones reach receive() through the handler, and answers are matched by request
 * id. Delta records travel as differences from a reference image, so both ends must hold the same
 * reference. Join and leave events are only collected until the next rebalance(), while update()
 * repeats reads for images that have not arrived.
 */
#include "engine/network/SharedMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/VxCrc.h"
#include "engine/core/VxMap.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxNetObject.h"
#include "engine/network/BitIO.h"
#include "engine/network/Callback.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/sNetwork.h"

namespace nNetwork {
namespace nSharedMemory2 {

VX_DTI_DEFINE_NAMED(CRecord, "nNetwork::nSharedMemory2::CRecord", VxObject, 0);
VX_DTI_DEFINE_NAMED(CNode, "nNetwork::nSharedMemory2::CNode", VxObject, 0);
VX_DTI_DEFINE_NAMED(CConsistentHash, "nNetwork::nSharedMemory2::CConsistentHash", VxObject, 0);
VX_DTI_DEFINE_NAMED(CProtocol, "nNetwork::nSharedMemory2::CProtocol", VxObject, 0);
VX_DTI_DEFINE_NAMED(Object, "nNetwork::nSharedMemory2::Object", VxObject, 0);

namespace {

// One byte for mode and op, four for the record key, two for the request id: 1 + 4 + 2 = 7.
constexpr u32 kHeader = 7;
// An update has no request id, since nobody answers it, so its body starts two bytes earlier.
constexpr u32 kUpdateHeader = 5;
constexpr u32 kOthers = 0xC0;
constexpr u32 kSelf = 64;
constexpr u32 kMembers = 16;

// Guards both the 16-entry member loops and the shifts into the mJoined and mLeft masks; a
// negative or larger index must not reach either.
bool isMember(s32 index) { return index >= 0 && index < static_cast<s32>(kMembers); }

u64 networkNow() { return VxNetClock::getInstance().getMilliseconds(); }

// Hands the messages of the tag to the object while its protocol is active.
class Handler : public ReceiveHandler {
public:
    explicit Handler(CProtocol* protocol) : mpProtocol(protocol) {}
    void receive(s32 sender, const void* data, u32 length) override {
        if (mpProtocol && mpProtocol->mActive && mpProtocol->mpObject)
            mpProtocol->mpObject->receive(sender, data, length);
    }
    // After this the handler drops whatever still arrives, so it may outlive the protocol it
    // pointed to.
    void detach() { mpProtocol = nullptr; }

private:
    CProtocol* mpProtocol;
};

}  // namespace

// ---- Records ----

CRecord::CRecord() = default;

CRecord::CRecord(const char* name, u8 reliable, u8 delta)
    : mName(name), mReliable(reliable), mDelta(delta), mKey(keyOf(name)) {}

CRecord::~CRecord() { delete[] mpReference; }

// The key is computed from the name alone, so members agree on it without exchanging anything. It
// is also the record's id in every message.
u32 CRecord::keyOf(const char* name) { return crc32c(name ? name : "", 0xFFFFFFFFu); }

// Serialises the record through its own write() into a full-capacity buffer, then cuts that to the
// bytes written. References, comparisons and messages all work on this form, so a delta record
// must write the same number of bytes each time.
std::vector<u8> CRecord::image() {
    std::vector<u8> bytes(Object::kImageCapacity);
    VxMemoryStream stream(bytes.data(), Object::kImageCapacity, VxMemoryStream::FLAG_WRITE);
    write(&stream);
    bytes.resize(stream.tell());
    return bytes;
}

void CRecord::apply(const std::vector<u8>& image) {
    // The stream takes a non-const pointer; it is opened for reading here, hence the cast.
    VxMemoryStream stream(const_cast<u8*>(image.data()), static_cast<u32>(image.size()), VxMemoryStream::FLAG_READ);
    read(&stream);
}

// Copies the image that later changes are measured against. The first non-empty image fixes the
// size for the record's lifetime; for example, after a 12-byte reference a 16-byte image is
// refused and the old reference stays.
bool CRecord::setReference(const std::vector<u8>& image) {
    if (mpReference && image.size() != mReferenceSize) return false;
    if (!mpReference) {
        if (image.empty()) return false;
        mpReference = new u8[image.size()];
        mReferenceSize = static_cast<u32>(image.size());
    }
    std::memcpy(mpReference, image.data(), image.size());
    return true;
}

// ---- Ring ----

void CConsistentHash::init(u32 virtualNodes) {
    mVirtualNodes = virtualNodes;
    mInitialised = true;
}

// Every member must build the same text for the same member and v, or their rings differ and they
// disagree about owners. The longest text is well under the 64 bytes.
u32 CConsistentHash::nodeKey(s32 member, u32 v) {
    char text[64];
    snprintf(text, sizeof text, "shm_node_no_%d\n%u", member, v);
    return VxMap::hashKey(text);
}

// On success the ring owns the node and deletes it in removeNode() or clear(); on false it stays
// with the caller. A member can be in the ring once. A virtual key that collides with an existing
// one is simply left out, so a node may have fewer than mVirtualNodes entries.
bool CConsistentHash::addNode(CNode* node) {
    if (!mInitialised || !node || findNode(node->mMember)) return false;
    mNodes.push_back(node);
    for (u32 v = 0; v < mVirtualNodes; ++v) insertKey(nodeKey(node->mMember, v), node);
    return true;
}

// Places the node at the hash of a chosen name instead of at its virtual keys. The node is listed
// once however many names it has, because clear() deletes each listed node.
bool CConsistentHash::addKey(const char* name, CNode* node) {
    if (!mInitialised || !node || !name) return false;
    if (!insertKey(VxMap::hashKey(name), node)) return false;
    bool known = false;
    for (CNode* n : mNodes) known = known || n == node;
    if (!known) mNodes.push_back(node);
    return true;
}

// Keeps the entries sorted by key, which both lookups rely on.
bool CConsistentHash::insertKey(u32 key, CNode* node) {
    auto at = mEntries.begin();
    while (at != mEntries.end() && at->mKey < key) ++at;
    if (at != mEntries.end() && at->mKey == key) return false;  // never two equal keys
    mEntries.insert(at, Entry{key, node});
    return true;
}

void CConsistentHash::removeNode(s32 member) {
    CNode* node = findNode(member);
    if (!node) return;
    // Entries hold plain pointers to the node, so they all go before it is deleted at the end.
    for (size_t i = 0; i < mEntries.size();) {
        if (mEntries[i].mpNode == node)
            mEntries.erase(mEntries.begin() + static_cast<long>(i));
        else
            ++i;
    }
    for (size_t i = 0; i < mNodes.size(); ++i) {
        if (mNodes[i] == node) {
            mNodes.erase(mNodes.begin() + static_cast<long>(i));
            break;
        }
    }
    delete node;
}

// The owner of a hash is the first entry at or above it, wrapping to the lowest. With keys 10, 50
// and 90, hash 60 gives the node at 90 and hash 95 the node at 10.
CNode* CConsistentHash::lookup(u32 hash) const {
    if (mEntries.empty()) return nullptr;
    for (const Entry& e : mEntries)
        if (e.mKey >= hash) return e.mpNode;
    return mEntries.front().mpNode;
}

// Walks on from the place lookup() would choose until it meets another member, which is the one
// that would hold the hash if the given member had no entries. With 10 for A and 50 and 90 for B,
// hash 60 without B tries 90, wraps to 10 and gives A.
CNode* CConsistentHash::lookupOther(u32 hash, s32 member) const {
    const size_t n = mEntries.size();
    size_t first = 0;
    while (first < n && mEntries[first].mKey < hash) ++first;
    // On an empty ring the loop body is never entered, so the modulo never divides by zero. A
    // first equal to n wraps to entry 0.
    for (size_t k = 0; k < n; ++k) {
        CNode* node = mEntries[(first + k) % n].mpNode;
        if (node->mMember != member) return node;
    }
    return nullptr;
}

CNode* CConsistentHash::findNode(s32 member) const {
    for (CNode* n : mNodes)
        if (n->mMember == member) return n;
    return nullptr;
}

void CConsistentHash::clear() {
    mEntries.clear();
    for (CNode* n : mNodes) delete n;
    mNodes.clear();
}

// ---- Protocol ----

bool CProtocol::send(const void* data, u32 size, u32 target, bool reliable) {
    sNetwork* net = sNetwork::getInstance();
    Session* session = net ? net->mpSession[0] : nullptr;
    if (!mActive || !session) return false;
    return session->send(data, size, target, reliable ? 0x10 : 0x04, mTag);
}

// ---- Object ----

Object::Object() : mListener(this) {}

Object::~Object() {
    // Must come before the records are deleted, since stop() still writes to each of them.
    stop();
    if (mOwnsRecords)
        for (CRecord* r : mRecords) delete r;
    mRecords.clear();
    mByKey.clear();
}

Session* Object::session() const {
    sNetwork* net = sNetwork::getInstance();
    return net ? net->mpSession[0] : nullptr;
}

s32 Object::selfIndex() const {
    Session* s = session();
    return s && s->getDatabase() ? s->getDatabase()->mSelfIndex : -1;
}

// Index 0 starts the mode with a single owner, any other value the ring. The two modes use
// different tags, so members have to start in the same mode to hear each other. Fails if already
// started or without a session.
bool Object::start(s32 index) {
    sNetwork* net = sNetwork::getInstance();
    Session* s = session();
    if (mStarted || !net || !s) return false;
    s->addListener(&mListener);
    if (!mRing.mInitialised) mRing.init();
    mPending.clear();
    mDistributed = index != 0;
    mpProtocol = new CProtocol();
    mpProtocol->mpObject = this;
    mpProtocol->mTag = mDistributed ? TAG_DISTRIBUTED : TAG_CENTRAL;
    mpProtocol->mActive = true;
    mpHandler = new Handler(mpProtocol);
    net->setReceiveHandler(mpProtocol->mTag, mpHandler);
    mNextRequestId = 0;
    mJoined = 0;
    mLeft = 0;
    mResyncReads.clear();
    mStarted = true;
    return true;
}

// Undoes start() and does nothing when not started. The records stay registered but lose their
// owner pointer, so lock(), unlock() and write() fail until a later start() and rebalance().
void Object::stop() {
    if (!mStarted) return;
    if (Session* s = session()) s->removeListener(&mListener);
    if (mRing.mInitialised) {
        mRing.clear();
        mRing.mInitialised = false;
    }
    for (CRecord* r : mRecords) r->mpOwner = nullptr;
    sNetwork* net = sNetwork::getInstance();
    if (mpProtocol && mpProtocol->mActive && net) net->removeReceiveHandler(mpProtocol->mTag);
    if (mpHandler) {
        // Detached before the release: the protocol is deleted just below, and a handler still
        // held elsewhere must not reach it.
        static_cast<Handler*>(mpHandler)->detach();
        mpHandler->release();
        mpHandler = nullptr;
    }
    delete mpProtocol;
    mpProtocol = nullptr;
    mStarted = false;
}

// Refuses null and a key already present, in which case the record stays with the caller. The
// order of adding matters: the ring assigns owners by position in mRecords, so members should add
// their records in the same order.
bool Object::addRecord(CRecord* record) {
    if (!record || !mByKey.emplace(record->mKey, record).second) return false;
    mRecords.push_back(record);
    return true;
}

void Object::removeRecord(const char* name) {
    const auto at = mByKey.find(CRecord::keyOf(name));
    if (at == mByKey.end()) return;
    CRecord* record = at->second;
    mByKey.erase(at);
    // Later records move down one position, so in ring mode the next rebalance() may give them
    // other owners. Members that remove different records would no longer agree.
    mRecords.erase(std::find(mRecords.begin(), mRecords.end(), record));
    // Out of both lists before it goes: its destructor finds it nowhere.
    if (mOwnsRecords) delete record;
}

CRecord* Object::findRecord(const char* name) const { return findRecordByKey(CRecord::keyOf(name)); }

CRecord* Object::findRecordByKey(u32 key) const {
    const auto at = mByKey.find(key);
    return at == mByKey.end() ? nullptr : at->second;
}

// Gives each record its owner again, settles what the joins and leaves since the last call
// require, and returns how many records this member now owns. A negative defaultMember stands for
// the host; it matters only in the mode with a single owner.
s32 Object::rebalance(s32 defaultMember) {
    Session* s = session();
    const SessionDatabase* db = s ? s->getDatabase() : nullptr;
    const s32 self = selfIndex();
    if (defaultMember < 0 && db) defaultMember = db->mHostIndex;
    mSingleOwnerNode.mMember = defaultMember;
    s32 owned = 0;
    for (u32 i = 0; i < mRecords.size(); ++i) {
        CRecord* r = mRecords[i];
        const bool before = r->mOwnedBySelf != 0;
        const s32 previous = r->mOwnerMember;
        // The hash is of the record's position, not its key. imageSource() must use the same one
        // to find the former holder.
        CNode* node = mDistributed ? mRing.lookup(VxMap::hashKey(i)) : &mSingleOwnerNode;
        r->mpOwner = node;
        r->mOwnerMember = node ? node->mMember : -1;
        // Without a session both indices can be -1; the test of self keeps two unknowns from
        // counting as ownership.
        const bool now = node && node->mMember == self && self >= 0;
        r->mOwnedBySelf = now ? 1 : 0;
        // A late joiner that becomes owner has only its defaults so far. It answers no locks or
        // writes until the record's image arrives.
        const bool awaiting = now && mJoinedLate && !r->mSynced;
        // Stamped only when the wait begins, so repeated rebalancing does not keep postponing the
        // read in update().
        if (awaiting && !r->mAwaitingImage) r->mAwaitingSince = networkNow();
        r->mAwaitingImage = awaiting;
        if (now) ++owned;
        // A delta record needs a reference before it can encode any change; the first is its own
        // current image.
        if (r->mDelta && !r->mpReference) r->setReference(r->image());
        if (before != now) {
            // Whatever the lock and its queue were here, the owner that
            // answers for the record from now on decides.
            r->mLockHolder = -1;
            if (before) refuseQueued(r->mKey);
        }
        // True when the former owner was another member and has left since the last call. If
        // member 3 left, mLeft is 8, and a record whose previous owner was 3 matches.
        const bool fromLeaver = isMember(previous) && previous != self && (mLeft & (1u << previous)) != 0;
        const bool current = !(mJoinedLate && !r->mSynced);
        if (fromLeaver && now && r->mBroadcast && current) {
            // Every member takes this member's image as the record's, the
            // reference for changes included.
            const std::vector<u8> image = r->image();
            if (r->mDelta) r->setReference(image);
            sendTo(r, kOthers, OP_UPDATE, MODE_WHOLE, 0, &image);
        } else if (fromLeaver && !now && r->mBroadcast && isMember(r->mOwnerMember)) {
            // Another member inherited the record, so this one asks it for the image. The id is
            // noted as an own read, which keeps the answer from the reply listener.
            u16 id = 0;
            if (sendTo(r, static_cast<u32>(r->mOwnerMember), OP_READ, 0, nextRequest(&id), nullptr)) addOwnRead(id);
        }
        // A member that joined gets the current image of what this member
        // held, whether the record stays here or moves to it; not a late
        // joiner's own defaults, which it held only until its first image
        // (the members it learns of on joining count as joined, and such
        // defaults arriving late would wipe the owner's changes).
        if (before && mJoined != 0 && current && (r->mBroadcast || !now)) {
            const std::vector<u8> image = r->image();
            for (s32 m = 0; m < static_cast<s32>(kMembers); ++m)
                if ((mJoined & (1u << m)) && m != self)
                    sendTo(r, static_cast<u32>(m), OP_UPDATE, MODE_WHOLE, 0, &image);
        }
    }
    // The collected events are used up here; keeping them would send the same images again at the
    // next call.
    mJoined = 0;
    mLeft = 0;
    return owned;
}

// Ids count up and wrap from 65535 to 0. The caller's copy is what later identifies the answer.
u16 Object::nextRequest(u16* out) {
    const u16 id = mNextRequestId;
    if (out) *out = id;
    mNextRequestId = static_cast<u16>(mNextRequestId + 1);
    return id;
}

// Turns an image into a message body: the image itself for plain records or whole sends, otherwise
// the change against the reference. Fails when the image does not have the reference's size, since
// the receiver could not match the bytes.
bool Object::encode(CRecord* record, const std::vector<u8>& image, bool whole, std::vector<u8>& out) {
    if (!record->mDelta || whole) {
        if (record->mDelta && record->mpReference && image.size() != record->mReferenceSize) return false;
        out = image;
        return true;
    }
    if (!record->mpReference || image.size() != record->mReferenceSize) return false;
    // At worst each byte costs nine bits. Sixteen changed bytes need 144 bits, or 18 bytes, and
    // the buffer gets 20.
    out.assign(image.size() * 9 / 8 + 2, 0);
    VxMemoryStream stream(out.data(), static_cast<u32>(out.size()), VxMemoryStream::FLAG_WRITE);
    BitIO bits;
    bits.open(&stream, true);
    for (u32 i = 0; i < record->mReferenceSize; ++i) {
        // One 0 bit marks an unchanged byte; a changed one is a 1 bit and the eight-bit
        // difference, high bit first. Reference 10, 20 and image 10, 25 give 0, then 1 and
        // 00000101, ten bits in all.
        const u8 diff = static_cast<u8>(image[i] - record->mpReference[i]);
        bits.putBit(diff != 0 ? 1u : 0u);
        if (diff == 0) continue;
        for (int b = 7; b >= 0; --b) bits.putBit((diff >> b) & 1u);
    }
    bits.finish();
    out.resize(stream.tell());
    return true;
}

// Reverses encode() into out without touching the record, so a caller can refuse a bad body with
// nothing changed. After a false return, out may be partly filled and must not be used.
bool Object::decode(CRecord* record, const u8* body, u32 size, bool whole, std::vector<u8>& out) {
    if (!record->mDelta || whole) {
        // A delta record's reference keeps its size.
        if (record->mDelta && record->mpReference && size != record->mReferenceSize) return false;
        out.assign(body, body + size);
        return true;
    }
    if (size == 0 || !record->mpReference) return false;
    VxMemoryStream stream(const_cast<u8*>(body), size, VxMemoryStream::FLAG_READ);
    BitIO bits;
    bits.open(&stream, false);
    out.assign(record->mReferenceSize, 0);
    for (u32 i = 0; i < record->mReferenceSize; ++i) {
        u32 diff = 0;
        if (bits.getBit())
            for (int b = 0; b < 8; ++b) diff = (diff << 1) | bits.getBit();
        if (bits.hasError()) return false;  // cut short
        // The sum wraps at 256, as the difference did: reference 250 and new value 3 are sent as
        // 9, and 250 + 9 = 259 becomes 3 again.
        out[i] = static_cast<u8>(record->mpReference[i] + diff);
    }
    return true;
}

bool Object::sendTo(CRecord* record, u32 target, u8 op, u8 mode, u16 requestId, const std::vector<u8>* body) {
    if (!mpProtocol) return false;
    std::vector<u8> bytes;
    bytes.reserve(kHeader + (body ? body->size() : 0));
    // Mode in the high four bits, op in the low four, so both must stay below 16. The key and
    // request id follow with their high byte first, as receive() reads them.
    bytes.push_back(static_cast<u8>(mode << 4 | op));
    for (int k = 3; k >= 0; --k) bytes.push_back(static_cast<u8>(record->mKey >> (8 * k)));
    if (op != OP_UPDATE) {
        bytes.push_back(static_cast<u8>(requestId >> 8));
        bytes.push_back(static_cast<u8>(requestId));
    }
    if (body) bytes.insert(bytes.end(), body->begin(), body->end());
    return mpProtocol->send(bytes.data(), static_cast<u32>(bytes.size()), target, record->mReliable != 0);
}

// Only a read answer has a body, and it is always the whole image, even for a delta record;
// receive() decodes it that way.
void Object::answer(CRecord* record, s32 to, u8 op, u16 requestId) {
    if (!isMember(to)) return;
    if (op == OP_READ_ANSWER) {
        const std::vector<u8> image = record->image();
        sendTo(record, static_cast<u32>(to), op, 0, requestId, &image);
    } else {
        sendTo(record, static_cast<u32>(to), op, 0, requestId, nullptr);
    }
}

// True means the request was sent, not that the lock is held; the outcome comes later through the
// reply listener under the returned id. A record owned by this member takes the same path, as a
// message to itself.
bool Object::lock(u16* requestId, u32 key, u8 mode) {
    CRecord* r = findRecordByKey(key);
    if (!r || !r->mpOwner || !isMember(r->mOwnerMember)) return false;
    return sendTo(r, static_cast<u32>(r->mOwnerMember), OP_LOCK, mode, nextRequest(requestId), nullptr);
}

// The owner sends no answer to an unlock, so no reply will come for this id.
bool Object::unlock(u16* requestId, u32 key) {
    CRecord* r = findRecordByKey(key);
    if (!r || !r->mpOwner || !isMember(r->mOwnerMember)) return false;
    return sendTo(r, static_cast<u32>(r->mOwnerMember), OP_UNLOCK, 0, nextRequest(requestId), nullptr);
}

// Sends the source's image to the owner as a proposal; the local record is not changed here. For a
// delta record the body is a change against this member's reference, so the source must serialise
// to the same size.
bool Object::write(u16* requestId, u32 key, CRecord* source, u8 mode) {
    CRecord* r = findRecordByKey(key);
    if (!r || !source || !r->mpOwner || !isMember(r->mOwnerMember)) return false;
    std::vector<u8> body;
    if (!encode(r, source->image(), false, body)) return false;
    return sendTo(r, static_cast<u32>(r->mOwnerMember), OP_WRITE, mode, nextRequest(requestId), &body);
}

// Sends the given image under the key without checking ownership and without moving the local
// reference.
bool Object::broadcast(u32 target, u32 key, CRecord* record) {
    CRecord* r = findRecordByKey(key);
    if (!r || !record) return false;
    std::vector<u8> body;
    if (!encode(r, record->image(), false, body)) return false;
    return sendTo(r, target, OP_UPDATE, 0, 0, &body);
}

void Object::takeImage(CRecord* record, const std::vector<u8>& image) {
    record->apply(image);
    // The reference moves together with the record, because the next change received is measured
    // against this image.
    if (record->mDelta) record->setReference(image);
}

void Object::receive(s32 sender, const void* data, u32 size) {
    // Too short even for the smallest header. Longer messages of other ops are checked again
    // below, before the id is read.
    if (!data || size < kUpdateHeader) return;
    const u8* p = static_cast<const u8*>(data);
    const u8 op = p[0] & 0x0F;
    const u8 mode = p[0] >> 4;
    const u32 key = static_cast<u32>(p[1]) << 24 | static_cast<u32>(p[2]) << 16 | static_cast<u32>(p[3]) << 8 | p[4];
    u32 at = kUpdateHeader;
    u16 id = 0;
    if (op != OP_UPDATE) {
        if (size < kHeader) return;
        id = static_cast<u16>(p[5] << 8 | p[6]);
        at = kHeader;
    }
    CRecord* r = findRecordByKey(key);
    if (!r) return;
    const u8* body = p + at;
    const u32 bodySize = size - at;
    // Locks and writes are answered by the owner alone, and not before it
    // holds the record's current image.
    const bool answering = r->mOwnedBySelf && !r->mAwaitingImage;
    switch (op) {
        case OP_LOCK:
            if (!isMember(sender)) return;
            if (!answering) {
                answer(r, sender, OP_REFUSED, id);
            } else if (r->mLockHolder < 0 || mode == MODE_TAKE_OVER) {
                // Taking over replaces the current holder without a message to it. A holder that
                // asks again in another mode gets no special treatment: it is queued or refused.
                r->mLockHolder = sender;
                answer(r, sender, OP_GRANTED, id);
            } else if (mode == MODE_WAIT) {
                mPending.push_back(Pending{key, sender, id});
            } else {
                answer(r, sender, OP_REFUSED, id);
            }
            return;
        case OP_UNLOCK:
            // An unlock from anyone but the holder is ignored. Freeing the lock passes it to the
            // next waiting request at once.
            if (r->mOwnedBySelf && isMember(sender) && r->mLockHolder == sender) {
                r->mLockHolder = -1;
                serveQueue();
            }
            return;
        case OP_READ:
            if (!isMember(sender)) return;
            // Reads are not limited to the owner: a new owner asks the former holder, which no
            // longer owns the record.
            answer(r, sender, r->mAwaitingImage ? OP_REFUSED : OP_READ_ANSWER, id);
            return;
        case OP_WRITE: {
            if (!isMember(sender)) return;
            std::vector<u8> image;
            // A write needs the lock unless its mode waives that. The body is decoded last and
            // applied only if it fits, so a refused write leaves the record as it was.
            if (!answering || (r->mLockHolder != sender && mode != MODE_UNLOCKED_WRITE) ||
                !decode(r, body, bodySize, false, image)) {
                answer(r, sender, OP_REFUSED, id);
                return;
            }
            r->apply(image);
            // Serialised again after applying, so the members and the reference get what the
            // record really holds.
            const std::vector<u8> now = r->image();
            if (r->mBroadcast) {
                std::vector<u8> update;
                // Encoded against the old reference, which the receivers still have. Setting the
                // new one first would make every difference zero and the change would be lost.
                if (encode(r, now, false, update)) sendTo(r, kOthers, OP_UPDATE, 0, 0, &update);
            }
            if (r->mDelta) r->setReference(now);
            answer(r, sender, OP_GRANTED, id);
            return;
        }
        case OP_UPDATE: {
            const bool whole = mode == MODE_WHOLE;
            // The owner's image is the record's: another member's whole
            // image replaces it only while the owner waits for its handover.
            if (whole && r->mOwnedBySelf && !r->mAwaitingImage && sender != selfIndex()) return;
            // Until its first whole image a late joiner's reference is its
            // own defaults: a change against it would decode wrong.
            if (r->mDelta && !whole && mJoinedLate && !r->mSynced) return;
            std::vector<u8> image;
            if (!decode(r, body, bodySize, whole, image)) return;
            takeImage(r, image);
            if (whole) {
                r->mSynced = true;
                r->mAwaitingImage = false;
            }
            return;
        }
        case OP_GRANTED:
            // Granted locks and accepted writes share this op; the listener tells them apart by
            // id.
            if (mpReplyListener) mpReplyListener->onGranted(id);
            return;
        case OP_REFUSED:
            // A member that waits for the image itself refuses this
            // member's read for it; the next read goes out one wait later.
            if (takeOwnRead(id)) return;
            if (mpReplyListener) mpReplyListener->onRefused(id);
            return;
        case OP_READ_ANSWER: {
            std::vector<u8> image;
            if (!decode(r, body, bodySize, true, image)) return;
            // The image is stored before the own-read check, so it counts whoever asked for it;
            // only the notifications are skipped for own reads.
            takeImage(r, image);
            r->mSynced = true;
            // The image a new owner waited for.
            r->mAwaitingImage = false;
            if (takeOwnRead(id)) return;
            r->onReadAnswer(id);
            if (mpReplyListener) mpReplyListener->onReadAnswer(id);
            return;
        }
        default: return;
    }
}

// Remembers a read this object made for itself. Reads that are never answered would pile up, so
// the oldest is dropped at the limit; a late answer to it is then reported like any other.
void Object::addOwnRead(u16 requestId) {
    if (mResyncReads.size() >= kMaxOwnReads) mResyncReads.erase(mResyncReads.begin());
    mResyncReads.push_back(requestId);
}

// Removes the id on a match, so each own read absorbs one answer.
bool Object::takeOwnRead(u16 requestId) {
    for (size_t i = 0; i < mResyncReads.size(); ++i) {
        if (mResyncReads[i] != requestId) continue;
        mResyncReads.erase(mResyncReads.begin() + static_cast<long>(i));
        return true;
    }
    return false;
}

// Chooses whom to ask for a record's image: in ring mode the member that would hold it without
// this one, then the host, then the lowest valid index. Returns -1 when no other member is
// present.
s32 Object::imageSource(u32 position) const {
    Session* s = session();
    const SessionDatabase* db = s ? s->getDatabase() : nullptr;
    const s32 self = selfIndex();
    auto present = [&](s32 m) { return isMember(m) && m != self && db && db->mMember[m].mValid; };
    if (mDistributed) {
        const CNode* node = mRing.lookupOther(VxMap::hashKey(position), self);
        if (node && present(node->mMember)) return node->mMember;
    }
    if (db && present(db->mHostIndex)) return db->mHostIndex;
    for (s32 m = 0; m < static_cast<s32>(kMembers); ++m)
        if (present(m)) return m;
    return -1;
}

// Has to be called regularly, as it is what repeats reads whose answer was refused or never came.
void Object::update() {
    if (!mStarted) return;
    const u64 now = networkNow();
    const s32 self = selfIndex();
    for (u32 i = 0; i < mRecords.size(); ++i) {
        CRecord* r = mRecords[i];
        // A late joiner takes a shared record's changes only once its first
        // whole image is in. That image comes from the member that held the
        // record when this one joined, which may then have been waiting for
        // its own and so never sends it: one wait after joining, and every
        // wait until it is in, the image is read from the owner.
        const bool unsynced = mJoinedLate && !r->mSynced && !r->mOwnedBySelf && r->mBroadcast && r->mDelta;
        if ((!r->mAwaitingImage && !unsynced) || now - r->mAwaitingSince < kHandoverWaitMs) continue;
        // Restarts the wait before sending, so each record is read at most once per
        // kHandoverWaitMs even if the send fails.
        r->mAwaitingSince = now;
        if (!r->mAwaitingImage) {
            u16 id = 0;
            if (isMember(r->mOwnerMember) && r->mOwnerMember != self &&
                sendTo(r, static_cast<u32>(r->mOwnerMember), OP_READ, 0, nextRequest(&id), nullptr))
                addOwnRead(id);
            continue;
        }
        const s32 from = imageSource(i);
        if (from < 0) {
            // No one else holds the record: this member's image is its own.
            r->mAwaitingImage = false;
            r->mSynced = true;
            continue;
        }
        u16 id = 0;
        if (sendTo(r, static_cast<u32>(from), OP_READ, 0, nextRequest(&id), nullptr)) addOwnRead(id);
    }
}

// Grants at most one request per call: the oldest whose record is free. If A is still held and B
// was just unlocked, a queue of A for member 2 and B for member 5 skips the first and grants B to
// 5. Requests for removed records met on the way are dropped.
void Object::serveQueue() {
    for (size_t i = 0; i < mPending.size();) {
        CRecord* r = findRecordByKey(mPending[i].mKey);
        if (!r) {
            mPending.erase(mPending.begin() + static_cast<long>(i));
            continue;
        }
        if (r->mLockHolder >= 0) {
            ++i;
            continue;
        }
        const Pending p = mPending[i];
        mPending.erase(mPending.begin() + static_cast<long>(i));
        r->mLockHolder = p.mMember;
        answer(r, p.mMember, OP_GRANTED, p.mRequestId);
        return;
    }
}

// Called when this member stops owning a record. The waiting members are told, since the new owner
// knows nothing of their requests.
void Object::refuseQueued(u32 key) {
    for (size_t i = 0; i < mPending.size();) {
        if (mPending[i].mKey != key) {
            ++i;
            continue;
        }
        const Pending p = mPending[i];
        mPending.erase(mPending.begin() + static_cast<long>(i));
        if (CRecord* r = findRecordByKey(p.mKey)) answer(r, p.mMember, OP_REFUSED, p.mRequestId);
    }
}

void Object::freeLocksOf(s32 member) {
    // The leaver's waiting requests go with it: a later grant would lock
    // the record for a member that is gone.
    for (size_t i = 0; i < mPending.size();) {
        if (mPending[i].mMember == member)
            mPending.erase(mPending.begin() + static_cast<long>(i));
        else
            ++i;
    }
    for (CRecord* r : mRecords) {
        if (r->mLockHolder != member) continue;
        r->mLockHolder = -1;
        // Called once for each freed record, because one call grants no more than one request.
        serveQueue();
    }
}

// Another member's join is only noted for the next rebalance(). This member's own join decides
// whether it is late, which it is when someone else is already host; its records then count as
// unsynced and their wait starts now.
void Object::onMemberJoin(s32 index) {
    if (!isMember(index)) return;
    Session* s = session();
    const SessionDatabase* db = s ? s->getDatabase() : nullptr;
    if (db && index == db->mSelfIndex) {
        mJoinedLate = db->mHostIndex != index;
        const u64 now = networkNow();
        for (CRecord* r : mRecords) {
            r->mSynced = !mJoinedLate;
            r->mAwaitingSince = now;
        }
        return;
    }
    mJoined |= 1u << index;
}

void Object::onMemberLeave(s32 index) {
    if (!isMember(index)) return;
    // A member that joined and left between two rebalances needs no image any more.
    mJoined &= ~(1u << index);
    mLeft |= 1u << index;
    freeLocksOf(index);
    // Whoever was to hand records over may be the one gone: what is held
    // here counts from now on.
    for (CRecord* r : mRecords) r->mAwaitingImage = false;
}

// Acts only on the member that has become host, for the broadcast records it owns. A delta record
// goes out as its change against the reference, and one whose size no longer fits is skipped.
void Object::onHostChange(s32 index) {
    if (index != selfIndex()) return;
    for (CRecord* r : mRecords) {
        if (!r->mOwnedBySelf || !r->mBroadcast) continue;
        std::vector<u8> body;
        if (encode(r, r->image(), false, body)) sendTo(r, kSelf, OP_UPDATE, 0, 0, &body);
    }
}

}  // namespace nSharedMemory2
}  // namespace nNetwork
