#include "engine/network/ProtocolStandard.h"

#include <cstring>
#include <new>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxNetObject.h"
#include "engine/network/BitReader.h"
#include "engine/network/BitWriter.h"
#include "engine/network/ByteCopy.h"
#include "engine/network/Member.h"
#include "engine/network/PacketWriter.h"
#include "engine/network/Route.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(ProtocolStandard, "nNetwork::ProtocolStandard", Protocol, 0);
VX_DTI_DEFINE_NAMED(ProtocolStandard::Queue, "nNetwork::ProtocolStandard::Queue", BlockQueue, 0);

namespace {

// The chunk header as the queue keeps it (little-endian, never sent).
struct Chunk {
    u8 mFlags;
    u8 mLength;
    u8 mPriority;
    u8 mSendCount;
    u16 mLatestMs;
    u16 mFirstMs;
    u32 mEnqueueTime;

    void store(u8 out[ProtocolStandard::kHeaderSize]) const {
        out[0] = mFlags;
        out[1] = mLength;
        out[2] = mPriority;
        out[3] = mSendCount;
        out[4] = static_cast<u8>(mLatestMs);
        out[5] = static_cast<u8>(mLatestMs >> 8);
        out[6] = static_cast<u8>(mFirstMs);
        out[7] = static_cast<u8>(mFirstMs >> 8);
        for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<u8>(mEnqueueTime >> (8 * i));
        out[12] = out[13] = 0;
    }
    void load(const u8 in[ProtocolStandard::kHeaderSize]) {
        mFlags = in[0];
        mLength = in[1];
        mPriority = in[2];
        mSendCount = in[3];
        mLatestMs = static_cast<u16>(in[4] | (in[5] << 8));
        mFirstMs = static_cast<u16>(in[6] | (in[7] << 8));
        mEnqueueTime = in[8] | (static_cast<u32>(in[9]) << 8) | (static_cast<u32>(in[10]) << 16) |
            (static_cast<u32>(in[11]) << 24);
    }
    bool reliable() const { return (mFlags & ProtocolStandard::MSG_RELIABLE) != 0; }
    // Bytes of payload the chunk carries.
    u32 payloadSize() const { return mLength >= ProtocolStandard::MARK_END ? 4u : mLength; }
    // A length that send() gives: 1 to 192 bytes, or one of the marks.
    bool sound() const { return mLength != 0 && payloadSize() <= ProtocolStandard::kChunk; }
};

u64 protocolStandardNetworkNow() { return VxNetClock::getInstance().getMilliseconds(); }
u32 now32() { return static_cast<u32>(protocolStandardNetworkNow()); }
u16 distance(u16 a, u16 from) { return static_cast<u16>(a - from); }

// No chunk passed over comes due by time alone.
constexpr u32 kNoSlack = 0xFFFFFFFFu;

bool readChunk(BlockQueue& q, s32 index, Chunk& c) {
    if (q.seek(2 * index) != static_cast<s32>(ProtocolStandard::kHeaderSize)) return false;
    u8 raw[ProtocolStandard::kHeaderSize];
    q.peek(raw, sizeof(raw));
    c.load(raw);
    return true;
}

// The payload of chunk `index` into out (room for one chunk): false unless
// the header's length is sound and the stored payload has just that length.
bool readPayload(BlockQueue& q, s32 index, const Chunk& c, u8 (&out)[ProtocolStandard::kChunk], u32* size) {
    if (!c.sound()) return false;
    const u32 n = c.payloadSize();
    if (q.seek(2 * index + 1) != static_cast<s32>(n)) return false;
    *size = q.peek(out, sizeof out);
    return *size == n;
}

void writeChunk(BlockQueue& q, s32 index, const Chunk& c) {
    if (q.seek(2 * index) != static_cast<s32>(ProtocolStandard::kHeaderSize)) return;
    u8 raw[ProtocolStandard::kHeaderSize];
    c.store(raw);
    q.overwrite(raw, sizeof(raw));
}

}  // namespace

void ProtocolStandard::Queue::resetState() {
    mHeadSequence = mTailSequence = 1;
    mSendSequence = mRecvSequence = 0;
    mAckTime = 0;
    mDropLevel = 0;
    mAverageRoom = 512;
    mAverageBudget = 256;
    std::memset(mPendingBytes, 0, sizeof(mPendingBytes));
    mDropStreak = 0;
    mSkip = Skip{};
}

ProtocolStandard::~ProtocolStandard() {
    for (Assembly& a : mAssembly) {
        delete[] a.mpBuffer;
        a.mpBuffer = nullptr;
    }
}

bool ProtocolStandard::openRoute(s32 route) {
    if (route < 0 || route >= static_cast<s32>(kRoutes) || !mpSession) return false;
    Queue& q = mQueue[route];
    if (!q.mAttached) q.mAttached = q.attach(mpSession->getBlockPool(), Queue::kTableSize, q.mTable);
    Assembly& a = mAssembly[route];
    if (!a.mpBuffer) a.mpBuffer = new (std::nothrow) u8[kMaxMessage];
    resetAssembly(a);
    a.mFailed = a.mpBuffer == nullptr;
    return q.mAttached && a.mpBuffer != nullptr;
}

void ProtocolStandard::closeRoute(s32 route) {
    if (route < 0 || route >= static_cast<s32>(kRoutes)) return;
    Queue& q = mQueue[route];
    if (q.mAttached) q.clear();
    q.resetState();
    ++q.mGeneration;
    Assembly& a = mAssembly[route];
    delete[] a.mpBuffer;
    a.mpBuffer = nullptr;
    resetAssembly(a);
    a.mFailed = false;
}

void ProtocolStandard::resetAssembly(Assembly& a) {
    a.mSequenceTag = 0;
    a.mLength = 0;
    a.mHasMemberSequence = false;
    a.mMemberSequence = 0;
}

bool ProtocolStandard::queueChunk(Queue& q, u8 flags, u8 length, u8 priority, const void* payload, u32 payloadSize) {
    if (!q.reserveEntries(kHeaderSize + payloadSize, 2)) return false;
    Chunk c{flags, length, priority, 0, 0, 0, now32()};
    u8 raw[kHeaderSize];
    c.store(raw);
    return q.push(raw, kHeaderSize) && q.push(payload, payloadSize);
}

bool ProtocolStandard::send(const void* data, u32 size, s32 route, u32 flags, u32 tag, u32 memberSequence) {
    if (size > kMaxMessage) return true;
    if (route < 0 || route >= static_cast<s32>(kRoutes) || (size > 0 && !data) || tag > 15) return false;
    Queue& q = mQueue[route];
    if (!q.mAttached) return false;
    const u32 priority = flags & SEND_PRIORITY_MASK;
    const bool reliable = (flags & SEND_RELIABLE) != 0;
    if (!reliable && q.mDropLevel >= priority * 1024 + 960) return true;
    const u8 t = static_cast<u8>(tag);
    if ((flags & SEND_MEMBER_SEQUENCE) && reliable) {
        const u8 value[4] = {static_cast<u8>(memberSequence >> 24), static_cast<u8>(memberSequence >> 16),
                             static_cast<u8>(memberSequence >> 8), static_cast<u8>(memberSequence)};
        if (!queueChunk(q, t | MSG_RELIABLE | MSG_FIRST, MARK_MEMBER_SEQUENCE, static_cast<u8>(priority), value, 4))
            return false;
        ++q.mTailSequence;
    }
    u8 mflags = t | MSG_FIRST;
    if (size > kChunk) mflags |= MSG_LONG;
    if (reliable) mflags |= MSG_RELIABLE;
    if (flags & SEND_COPY) mflags |= MSG_COPY;
    const u8* p = static_cast<const u8*>(data);
    // An empty message is one chunk of length... none: chunk lengths are
    // 1-192, so an empty message has nothing to carry.
    for (u32 offset = 0; offset < size; offset += kChunk) {
        const u32 n = size - offset < kChunk ? size - offset : kChunk;
        if (!queueChunk(q, mflags, static_cast<u8>(n), static_cast<u8>(priority), p + offset, n)) return false;
        if (reliable)
            ++q.mTailSequence;
        else
            q.mPendingBytes[priority] += n;
    }
    if (size > kChunk) {
        const u8 total[4] = {static_cast<u8>(size >> 24), static_cast<u8>(size >> 16), static_cast<u8>(size >> 8),
                             static_cast<u8>(size)};
        if (!queueChunk(q, t | MSG_RELIABLE | MSG_FIRST, MARK_END, static_cast<u8>(priority), total, 4)) return false;
        ++q.mTailSequence;
    }
    return true;
}

bool ProtocolStandard::mayWrite(s32 route) const {
    if (route < 0 || route >= static_cast<s32>(kRoutes)) return false;
    const Queue& q = mQueue[route];
    if (!q.mAttached) return false;
    if (q.mAckTime != 0) return true;
    const s32 count = q.getCount() / 2;
    if (count == 0) return false;
    // A queue whose chunks all wait for their acknowledgement: the
    // selection would pass over every one of them, so nothing goes out.
    Route* r = mpSession ? mpSession->getRoute(route) : nullptr;
    if (!r) return true;
    u32 window = 1024;
    const u32 redundancy = chooseRedundancy(r, &window);
    const s32 looked = count < kWalkLimit ? count : kWalkLimit;
    return !(skipHolds(q, redundancy, window, now32()) && q.mSkip.mPassedTo >= looked);
}

bool ProtocolStandard::skipHolds(const Queue& q, u32 redundancy, u32 window, u32 now) {
    const Queue::Skip& skip = q.mSkip;
    return skip.mValid && skip.mFrontChanges == q.getFrontChanges() && skip.mRedundancy == redundancy &&
        skip.mWindow == window && now - skip.mNow < skip.mSlack;
}

void ProtocolStandard::followFront(Queue& q, u32 frontChanges, s32 chunks) {
    Queue::Skip& skip = q.mSkip;
    if (chunks == 0 || !skip.mValid) return;
    if (skip.mFrontChanges != frontChanges || skip.mIndex < chunks) {
        skip.mValid = false;
        return;
    }
    // Positions and sequences stay: only the numbers of the entries move.
    skip.mIndex -= chunks;
    skip.mPassedTo -= chunks;
    skip.mFrontChanges = q.getFrontChanges();
}

void ProtocolStandard::noteIdleWrite(s32 route, u32 remaining, u32 room) {
    // What write does with an empty queue and no acknowledgement owed.
    if (route < 0 || route >= static_cast<s32>(kRoutes)) return;
    Queue& q = mQueue[route];
    if (!q.mAttached) return;
    q.mAverageRoom = (9 * q.mAverageRoom + remaining) / 10;
    updateDropLevel(q);
    if (remaining < 6) return;
    if (q.isEmpty()) q.mSkip.mValid = false;
    q.mAverageBudget = (15 * q.mAverageBudget + room) / 16;
}

bool ProtocolStandard::write(s32 route, PacketWriter& writer, u32 room, Route* r) {
    if (route < 0 || route >= static_cast<s32>(kRoutes)) return false;
    Queue& q = mQueue[route];
    if (!q.mAttached) return false;
    q.mAverageRoom = (9 * q.mAverageRoom + writer.remaining()) / 10;
    updateDropLevel(q);

    u32 window = 1024;
    const u32 redundancy = chooseRedundancy(r, &window);

    const u64 elapsed = protocolStandardNetworkNow() - q.mAckTime;
    const u8 delay = elapsed >= 4064 ? 255 : static_cast<u8>(elapsed / 16);

    if (writer.remaining() < 6) return false;
    // The payload's length has nine bits in the sub-record header.
    s64 budget = static_cast<s64>(writer.remaining()) - 6;
    if (budget > static_cast<s64>(kMaxPayload) - 6) budget = kMaxPayload - 6;

    Selection sel;
    selectChunks(q, redundancy, window, budget, sel);
    q.mAverageBudget = (15 * q.mAverageBudget + (room > sel.mReliableBytes ? room - sel.mReliableBytes : 0)) / 16;
    if (sel.mSentCount == 0 && q.mAckTime == 0) return false;

    BitWriter bits(writer.getStream());
    bits.writeU16(sel.mFirst);
    bits.writeU16(q.mRecvSequence);
    bits.writeBytes(&delay, 1);
    const u8 n = static_cast<u8>(sel.mSentCount);
    bits.writeBytes(&n, 1);
    if (!writeSelected(q, sel, bits, writer.getStream())) return false;
    bits.finish();
    q.mAckTime = 0;
    return !bits.hasOverflowed();
}

void ProtocolStandard::updateDropLevel(Queue& q) {
    // Drop level from the unreliable bytes waiting per priority.
    u32 w = q.mAverageBudget;
    s64 level = 16384;
    for (s32 p = 15; p >= 0; --p) {
        const u32 pending = q.mPendingBytes[p];
        if (pending > w) {
            level -= static_cast<s64>(w) * 1024 / pending;
            break;
        }
        level -= 1024;
        w -= pending;
    }
    q.mDropLevel = level > 0 ? static_cast<u32>(level) : 0;
    q.mDropStreak = q.mDropLevel ? q.mDropStreak + 1 : 0;
}

u32 ProtocolStandard::chooseRedundancy(const Route* r, u32* window) const {
    f32 sendLoss = 0, utilisation = 0;
    bool relayed = false;
    if (r) {
        *window = r->mRttQ3 < 1024 ? r->mRttQ3 : 1024;
        sendLoss = r->mSendLoss;
        utilisation = r->mUtilisation;
        relayed = r->mForwardNum > 0;
    }
    u32 level = static_cast<u32>(sendLoss * 16.0f + static_cast<f32>(*window) / 256.0f);
    if (level < mRedundancy) level = mRedundancy;
    u32 redundancy = 0;
    if (level >= 1 && utilisation < 0.9f) redundancy = 1;
    if (level >= 2 && utilisation < 0.7f && !relayed) ++redundancy;
    if (level >= 3 && utilisation < 0.5f && !relayed) ++redundancy;
    return redundancy;
}

void ProtocolStandard::selectChunks(Queue& q, u32 redundancy, u32 window, s64 budget, Selection& sel) {
    const u32 now = now32();
    bool haveFirst = false;
    u16 s = q.mHeadSequence;
    const s32 count = q.getCount() / 2;
    s32 i = 0;
    Queue::Skip& skip = q.mSkip;
    // The least time, in ms from now, until a chunk passed over comes due.
    u32 slack = kNoSlack;
    if (skipHolds(q, redundancy, window, now) && skip.mIndex < count) {
        // The chunks the last selection passed over would be passed over
        // again: start behind them.
        i = skip.mIndex;
        s = skip.mSequence;
        q.setCursor(2 * i, skip.mPosition);
        if (skip.mSlack != kNoSlack) slack = skip.mSlack - (now - skip.mNow);
    }
    skip.mValid = false;
    bool passing = true;  // every chunk so far passed over
    bool ended = false;  // the walk stopped before the limits of its loop
    for (; i < count && i < kWalkLimit && sel.mCount < Selection::kMax; ++i) {
        Chunk c;
        // A chunk the queue cannot give back whole, or one longer than a
        // chunk holds, ends the payload: it is never copied out.
        if (!readChunk(q, i, c) || !c.sound()) {
            ended = true;
            break;
        }
        if (passing)
            skip =
                Queue::Skip{true, q.getFrontChanges(), now, slack, redundancy, window, i, q.getCursorPosition(), s, i};
        const u16 position = s;
        const u32 at = q.getCursorPosition();
        const u32 age = now - c.mEnqueueTime;
        if (c.reliable()) {
            ++s;
            const bool due = c.mSendCount <= redundancy || age - c.mLatestMs >= window;
            if (!due) {
                // The payload numbers its reliable chunks consecutively from
                // its first sequence: a gap behind a chunk already taken
                // ends the payload.
                if (haveFirst) {
                    ended = true;
                    break;
                }
                // It comes due once age - latest reaches the window.
                const u32 left = window - (age - c.mLatestMs);
                if (left < slack) slack = left;
                continue;
            }
        } else {
            if (c.mSendCount > 0) continue;
            const bool drop =
                !(c.mFlags & MSG_LONG) && (age > 512 || (mRandom.next() % 1024) + c.mPriority * 1024u <= q.mDropLevel);
            if (drop) {
                const u32 p = c.mPriority & 15;
                q.mPendingBytes[p] -= q.mPendingBytes[p] < c.mLength ? q.mPendingBytes[p] : c.mLength;
                c.mSendCount = 1;
                c.mPriority = 16;
                writeChunk(q, i, c);
                sel.mEntries[sel.mCount++] = {i, true, at, c.mFlags, c.mLength};
                continue;
            }
        }
        passing = false;
        budget -= c.payloadSize() + 2;
        if (budget < 0) break;
        if (distance(position, q.mHeadSequence) > distance(q.mSendSequence, q.mHeadSequence)) break;
        if (!haveFirst) {
            sel.mFirst = position;
            haveFirst = true;
        }
        if (c.reliable()) {
            sel.mReliableBytes += c.payloadSize();
            q.mSendSequence = s;
        } else {
            const u32 p = c.mPriority & 15;
            q.mPendingBytes[p] -= q.mPendingBytes[p] < c.mLength ? q.mPendingBytes[p] : c.mLength;
            q.mSendSequence = position;
        }
        c.mLatestMs = static_cast<u16>(age < 65535 ? age : 65535);
        if (c.mSendCount == 0) {
            c.mSendCount = 1;
            c.mFirstMs = c.mLatestMs;
        } else if (c.mSendCount < 255) {
            ++c.mSendCount;
            c.mFlags &= static_cast<u8>(~MSG_FIRST);
        } else {
            c.mSendCount = 16;
        }
        writeChunk(q, i, c);
        sel.mEntries[sel.mCount++] = {i, false, at, c.mFlags, c.mLength};
        ++sel.mSentCount;
    }
    if (passing && !ended && skip.mValid && (i == count || i == kWalkLimit)) {
        // Every chunk the walk could look at was passed over.
        skip.mPassedTo = i;
        skip.mSlack = slack;
    }
    if (!haveFirst) sel.mFirst = s;
}

bool ProtocolStandard::writeSelected(Queue& q, const Selection& sel, BitWriter& bits, VxMemoryStream* out) {
    u8 payload[kChunk];
    for (u32 k = 0; k < sel.mCount; ++k) {
        const Selection::Entry& e = sel.mEntries[k];
        if (e.mDropped) continue;
        // The selection read these chunks a moment ago, left their headers
        // as the entry has them, and nothing has left the queue since: each
        // payload is found behind its header where it stood, without a walk
        // from the front. A queue that no longer gives them back sends
        // nothing.
        Chunk c{};
        c.mFlags = e.mFlags;
        c.mLength = e.mLength;
        q.setCursor(2 * e.mIndex, e.mPosition);
        if (q.seek(2 * e.mIndex) != static_cast<s32>(kHeaderSize) || !c.sound()) return false;
        const u32 n = c.payloadSize();
        if (q.seek(2 * e.mIndex + 1) != static_cast<s32>(n)) return false;
        const u8 head[2] = {c.mFlags, c.mLength};
        bits.writeBytes(head, 2);
        const u32 at = out->tell();
        if (!bits.hasOverflowed() && at + n <= out->getSize()) {
            // Straight from the queue into the datagram.
            q.peek(out->getBuffer() + at, n);
            out->seek(n, VxStream::ORIGIN_CURRENT);
            continue;
        }
        u32 size = 0;
        if (!readPayload(q, e.mIndex, c, payload, &size)) return false;
        bits.writeBytes(payload, size);
    }
    return true;
}

void ProtocolStandard::append(Assembly& a, const u8* data, u32 length) {
    if (a.mFailed || !a.mpBuffer) return;
    // A chunk that would grow the message past 16 KB is not stored; the
    // message then fails the length check at its end.
    if (a.mLength + length > kMaxMessage) return;
    copyBytes(a.mpBuffer + a.mLength, data, length);
    a.mLength += length;
}

void ProtocolStandard::complete(s32 route, u32 tag, Assembly& a) {
    if (a.mHasMemberSequence && mpSession) {
        Route* r = mpSession->getRoute(route);
        if (r && r->mMemberIndex >= 0 && r->mMemberIndex < 16) {
            if (Member* m = mpSession->getMember(r->mMemberIndex)) m->mTag = a.mMemberSequence;
        }
    }
    if (mpSession && !mpSession->deliver(tag, route, a.mpBuffer, a.mLength)) {
        if (Route* r = mpSession->getRoute(route)) r->recordError(0x80030001u, 0, 0x80000000u);
    }
    resetAssembly(a);
}

void ProtocolStandard::receive(s32 route, const u8* payload, u32 length) {
    if (route < 0 || route >= static_cast<s32>(kRoutes) || !payload) return;
    Queue& q = mQueue[route];
    Assembly& a = mAssembly[route];
    VxMemoryStream stream(const_cast<u8*>(payload), length, VxMemoryStream::FLAG_READ);
    BitReader bits(&stream);
    const u16 firstSequence = bits.readU16();
    const u16 ack = bits.readU16();
    u8 delayAndCount[2];
    bits.readBytes(delayAndCount, 2);
    if (bits.hasError()) {
        ++mMalformed;
        return;
    }
    const u8 delay = delayAndCount[0];
    const u32 chunkCount = delayAndCount[1];

    // Acknowledgement.
    if (q.mAttached && !q.isEmpty() && distance(ack, q.mHeadSequence) < distance(q.mTailSequence, q.mHeadSequence)) {
        if (delay != 255 || distance(ack, q.mHeadSequence) >= distance(q.mSendSequence, q.mHeadSequence))
            q.mSendSequence = q.mTailSequence;
        const u32 frontChanges = q.getFrontChanges();
        s32 removed = 0;
        for (;;) {
            Chunk c;
            if (q.getCount() < 2 || !readChunk(q, 0, c)) break;
            // Never drop a chunk that has not gone out.
            if (c.mSendCount == 0) break;
            const bool reliable = c.reliable();
            const u16 sequence = q.mHeadSequence;
            q.drop();
            q.drop();
            ++removed;
            if (!reliable) continue;
            ++q.mHeadSequence;
            if (sequence == ack) {
                if (delay != 255 && mpSession) {
                    const s64 sample = static_cast<s64>(now32() - (c.mEnqueueTime + c.mFirstMs)) - 16 * delay;
                    Route* r = mpSession->getRoute(route);
                    // A round trip shorter than the clock's millisecond
                    // measures 0 and is a sample as well: between PCs on one
                    // switch every sample is, and refusing them would leave
                    // the estimate, and with it the resend window and the
                    // redundancy, at their start values for good.
                    if (r && sample >= 0 && sample < 0x7FFFFFFF) r->addRttSample(static_cast<u32>(sample));
                }
                break;
            }
        }
        followFront(q, frontChanges, removed);
    }

    // A delivery below can close the route: the rest of the payload is then
    // read no further, neither into the new route's sequence nor its buffer.
    const u32 generation = q.mGeneration;
    u16 s = firstSequence;
    for (u32 k = 0; k < chunkCount; ++k) {
        u8 head[2];
        bits.readBytes(head, 2);
        if (bits.hasError()) {
            ++mMalformed;
            return;
        }
        const u8 flags = head[0];
        const u8 mark = head[1];
        const bool reliable = (flags & MSG_RELIABLE) != 0;
        const u32 size = mark >= MARK_END ? 4u : mark;
        if (mark == 0 || (mark > kChunk && mark < MARK_END) || size > stream.getSize() - stream.tell()) {
            // A chunk length past the payload ends the payload.
            ++mMalformed;
            return;
        }
        // The chunk's bytes are read where they stand in the payload (the
        // length check above keeps them inside it).
        const u8* const data = payload + stream.tell();
        stream.seek(size, VxStream::ORIGIN_CURRENT);
        if (reliable && q.mAckTime == 0) q.mAckTime = 1;
        if (s == static_cast<u16>(q.mRecvSequence + 1)) {
            const u32 tag = flags & MSG_TAG_MASK;
            if (mark == MARK_MEMBER_SEQUENCE) {
                a.mMemberSequence = (static_cast<u32>(data[0]) << 24) | (static_cast<u32>(data[1]) << 16) |
                    (static_cast<u32>(data[2]) << 8) | data[3];
                a.mHasMemberSequence = true;
            } else if (mark == MARK_END) {
                const u32 total = (static_cast<u32>(data[0]) << 24) | (static_cast<u32>(data[1]) << 16) |
                    (static_cast<u32>(data[2]) << 8) | data[3];
                if (!a.mFailed && total == a.mLength && (a.mSequenceTag == 0 || a.mSequenceTag == s)) {
                    complete(route, tag, a);
                    if (q.mGeneration != generation) return;
                } else {
                    resetAssembly(a);
                }
            } else if (!a.mFailed) {
                const s32 sequenceTag = reliable ? 0 : s;
                if (a.mSequenceTag != 0 && a.mSequenceTag != sequenceTag) resetAssembly(a);
                if (a.mLength == 0) a.mSequenceTag = sequenceTag;
                append(a, data, size);
                if (!(flags & MSG_LONG)) {
                    complete(route, tag, a);
                    if (q.mGeneration != generation) return;
                }
            }
            if (reliable) {
                q.mAckTime = (flags & MSG_FIRST) ? protocolStandardNetworkNow() : 1;
                ++q.mRecvSequence;
            }
        }
        if (reliable) ++s;
    }
}

void ProtocolStandard::update() {
    if (!mpSession) return;
    const u32 now = now32();
    for (u32 route = 0; route < kRoutes; ++route) {
        Queue& q = mQueue[route];
        if (!q.mAttached) continue;
        Chunk c;
        const u32 frontChanges = q.getFrontChanges();
        s32 removed = 0;
        while (q.getCount() >= 2 && readChunk(q, 0, c) && !c.reliable() && c.mSendCount > 0) {
            q.drop();
            q.drop();
            ++removed;
        }
        followFront(q, frontChanges, removed);
        const u32 age = (q.getCount() >= 2 && readChunk(q, 0, c)) ? now - c.mEnqueueTime : 0;
        if (Route* r = mpSession->getRoute(static_cast<s32>(route))) r->noteQueueDelay(age);
    }
}

}  // namespace nNetwork
