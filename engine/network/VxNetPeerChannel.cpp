/*
 * Peers are opened through the request queue, while their datagrams bypass it. An open ends up in
 * runOpen, which claims an entry of the peer table and, when there is no socket yet, creates and
 * binds one for all peers. From then on send and receiveAll translate between table index and
 * address, with the service's lock guarding the table, the socket and the held batch. The socket
 * lives only as long as some entry is in use, so code that frees an entry must expect mpSocket to
 * be null afterwards.
 */
#include "engine/network/VxNetPeerChannel.h"

#include <cstring>

#include "engine/network/VxNetPlayerContext.h"
#include "engine/network/VxNetSystem.h"

// ---- Interface ----

VxNetPeerChannelBase::VxNetPeerChannelBase(VxNetPlayerContextBase* parent) : mpParent(parent) {
    if (mpParent) mpParent->addChild(this);
}

// Leaves the parent's child slot alone: a derived destructor has to call endDestruction first.
VxNetPeerChannelBase::~VxNetPeerChannelBase() = default;

// The sequence written to outSequence is the one that abort takes and that onOpened or
// onOpenFailed later names.
void VxNetPeerChannelBase::open(u32* outSequence, const VxNetPeerAddress* address) {
    // The address travels with the request as its payload; a missing one is
    // refused when the request begins.
    const uintptr_t arguments[1] = {address ? 1u : 0u};
    mQueue.start(outSequence, REQUEST_OPEN, VxNetRequest::FLAG_NEED_ANSWER | VxNetRequest::FLAG_REENTRANT, 1, arguments,
                 address, address ? static_cast<u32>(sizeof *address) : 0u);
}

void VxNetPeerChannelBase::queueStorageRequest(u32* outSequence) {
    mQueue.start(outSequence, REQUEST_STORAGE, VxNetRequest::FLAG_NEED_ANSWER | VxNetRequest::FLAG_FINALIZE, 0,
                 nullptr);
}

void VxNetPeerChannelBase::setListener(VxNetPeerChannelListener* listener) {
    Guard guard(*this);
    mpListener = listener;
}

void VxNetPeerChannelBase::clearListener() {
    Guard guard(*this);
    mpListener = nullptr;
}

// Without a parent the next request that begins fails the whole channel with E_NO_PARENT, and
// endDestruction skips removeChild.
void VxNetPeerChannelBase::onParentGone() {
    Guard guard(*this);
    mpParent = nullptr;
}

void VxNetPeerChannelBase::endDestruction() {
    {
        Guard guard(*this);
        if (mpListener) mpListener->onServiceDestroyed();
    }
    if (mpParent) mpParent->removeChild(this);
    mQueue.destroyAll();
}

// ---- Local-network channel ----

VxNetPeerChannel::VxNetPeerChannel(VxNetPlayerContextBase* parent) : VxNetPeerChannelBase(parent) {}

// These steps belong in this destructor: the queue's callbacks are overrides of this class, and a
// base destructor could no longer reach them.
VxNetPeerChannel::~VxNetPeerChannel() {
    beginDestruction(E_DESTROYED_BUSY);
    {
        Guard guard(*this);
        closeAll();
    }
    endDestruction();
}

void VxNetPeerChannel::update() {
    Guard guard(*this);
    updateFailure(mpParent, E_NO_PARENT);
    // Stepping the queue before receiving lets a peer opened in this update get its datagrams that
    // already wait in the socket.
    mQueue.step();
    receiveAll();
    updateClosed();
}

void VxNetPeerChannel::receiveAll() {
    // The socket is looked at again on each pass because a listener may close the last peer from
    // onReceived, which deletes it.
    while (mpSocket && !isFatal()) {
        VxNetAddress from = {0, 0};
        const s32 n = mpSocket->receive(&from, mReceiveBuffer, kReceiveBufferSize);
        if (n == 0) break;
        if (n < 0) {
            // A failure of the socket is the channel's. A result the socket
            // did not record (an empty datagram) only consumed that datagram.
            if (!mpSocket->isFatal()) continue;
            VxNetFatal record;
            mpSocket->getFatal(&record);
            setFatal(&record);
            break;
        }
        // A length above the buffer size cannot be wholly in the buffer, so the datagram is
        // dropped instead of handing up a size that reads past the end.
        if (n > kReceiveBufferSize) continue;
        for (s32 i = 0; i < kPeerCount; ++i) {
            const Peer& peer = mPeer[i];
            // Both ip and port must match. If two entries hold the same address, the lower index
            // receives.
            if (peer.mInUse && peer.mIsOpen && peer.ip == from.ip && peer.port == from.port) {
                // The datagram goes up without the channel's lock: the
                // listener takes the session's locks, and the session's
                // objects call the channel with theirs held.
                if (VxNetPeerChannelListener* listener = mpListener) {
                    unlock();
                    // The data lies in the shared receive buffer, so it is good only during this
                    // call; the next pass overwrites it. The table may change meanwhile, which is
                    // why the search ends right after.
                    listener->onReceived(i, mReceiveBuffer, n);
                    lock();
                }
                break;
            }
        }
    }
}

s32 VxNetPeerChannel::getReceiveSockets(VxNetSocket** out, s32 room) {
    Guard guard(*this);
    if (!mpSocket || room < 1) return 0;
    // The pointer is good only until the last peer is closed.
    out[0] = mpSocket;
    return 1;
}

void VxNetPeerChannel::reportServiceFailed(const VxNetFatal& record) {
    reportError(2, record);
    if (mpListener) mpListener->onServiceFailed(record);
}

void VxNetPeerChannel::reportServiceClosed() {
    closeAll();
    if (mpListener) mpListener->onServiceClosed();
}

bool VxNetPeerChannel::isOpen(s32 index) {
    if (index < 0 || index >= kPeerCount) return false;
    Guard guard(*this);
    return mPeer[index].mInUse && mPeer[index].mIsOpen;
}

s32 VxNetPeerChannel::send(s32 index, const void* data, s32 size) {
    if (isFatal()) return mFatal.mNo;
    // Checked here: the socket would record a bad argument as its own
    // failure, which ends receiving for every peer.
    if (size < 0 || (!data && size > 0)) return E_ARGUMENT;
    Guard guard(*this);
    if (mHolding && index >= 0 && index < kPeerCount && size <= kHeldBytes) {
        const Peer& peer = mPeer[index];
        if (!peer.mInUse || !peer.mIsOpen || !mpSocket) return 0;
        // A batch has one peer and two limits. With 16000 bytes held, another 1000 would make
        // 17000, above 16384, so the held ones leave first and this one starts a new batch.
        if (mHeldCount > 0 && (mHeldPeer != index || mHeldCount == kHeldCount || mHeldUsed + size > kHeldBytes))
            sendHeld();
        if (size > 0) std::memcpy(mHeld + mHeldUsed, data, static_cast<size_t>(size));
        mHeldSize[mHeldCount++] = static_cast<size_t>(size);
        mHeldUsed += size;
        mHeldPeer = index;
        // Here the size means taken, not sent.
        return size;
    }
    // Whatever is held goes before this one.
    sendHeld();
    if (index == kAllPeers) {
        if (!mpSocket) return 0;
        // Results are not looked at, so a failure towards one peer neither stops the loop nor
        // closes that peer.
        for (const Peer& peer : mPeer) {
            if (!peer.mInUse || !peer.mIsOpen) continue;
            const VxNetAddress to = {peer.ip, peer.port};
            mpSocket->send(&to, data, size);
        }
        return 0;
    }
    if (index < 0 || index >= kPeerCount) return 0;
    const Peer& peer = mPeer[index];
    if (!peer.mInUse || !peer.mIsOpen || !mpSocket) return 0;
    const VxNetAddress to = {peer.ip, peer.port};
    const s32 result = mpSocket->send(&to, data, size);
    if (result >= 0) return result;
    return failPeer(index, result);
}

s32 VxNetPeerChannel::failPeer(s32 index, s32 result) {
    // A datagram the socket could not send is not recorded on the socket
    // (it still serves the other peers): the result is the record then.
    VxNetFatal record = {result, 0, kNoNative};
    if (mpSocket && mpSocket->isFatal()) mpSocket->getFatal(&record);
    // The listener is told while the entry still exists. The record was copied before this point
    // because freeEntry may delete the socket it came from.
    if (mpListener) mpListener->onPeerFailed(index, record);
    freeEntry(index);
    return record.mNo;
}

void VxNetPeerChannel::holdSends() {
    Guard guard(*this);
    mHolding = true;
}

void VxNetPeerChannel::flushSends() {
    Guard guard(*this);
    sendHeld();
    mHolding = false;
}

void VxNetPeerChannel::sendHeld() {
    if (mHeldCount == 0) return;
    const s32 index = mHeldPeer;
    const s32 count = mHeldCount;
    // The batch is marked empty before sending, so that failPeer, the listener and freeEntry find
    // nothing held. The bytes and sizes themselves stay in place for sendMany.
    mHeldCount = 0;
    mHeldUsed = 0;
    mHeldPeer = -1;
    const Peer& peer = mPeer[index];
    if (!peer.mInUse || !peer.mIsOpen || !mpSocket) return;
    const VxNetAddress to = {peer.ip, peer.port};
    const s32 result = mpSocket->sendMany(&to, mHeld, mHeldSize, count);
    if (result < 0) failPeer(index, result);
}

void VxNetPeerChannel::close(s32 index) {
    if (index < 0 || index >= kPeerCount) return;
    Guard guard(*this);
    if (mPeer[index].mInUse) freeEntry(index);
}

void VxNetPeerChannel::freeEntry(s32 index) {
    if (index == mHeldPeer) {
        // A closed peer's held datagrams go nowhere.
        mHeldCount = 0;
        mHeldUsed = 0;
        mHeldPeer = -1;
    }
    mPeer[index] = Peer{};
    for (const Peer& peer : mPeer)
        if (peer.mInUse) return;
    // Reached only when no entry is in use. With peers 0 and 3 open, closing 3 keeps the socket
    // and closing 0 then deletes it; the next open binds a new one to its own local port.
    delete mpSocket;
    mpSocket = nullptr;
}

void VxNetPeerChannel::closeAll() {
    for (s32 i = 0; i < kPeerCount; ++i)
        if (mPeer[i].mInUse) freeEntry(i);
}

// ---- Requests ----

bool VxNetPeerChannel::canStart(VxNetRequest* request) {
    (void)request;
    return true;
}

s32 VxNetPeerChannel::begin(VxNetRequest* request) {
    if (!mpParent && !isFatal()) setFatal(E_NO_PARENT, 0, kNoNative);
    // Tested before the channel's own failure, so a storage request gets the unavailable code even
    // on a failed channel.
    if (request->mId != REQUEST_OPEN) {
        // The storage object's request and any other code: the channel has
        // no such operation, so it ends at once instead of keeping the
        // queue busy for ever.
        request->setFatal(unavailableCode(3), request->mId, kNoNative);
        return -1;
    }
    if (isFatal()) return refuseWithServiceFailure(request);
    if (!request->getPayload()) {
        request->setFatal(E_ARGUMENT, 1, kNoNative);
        return -1;
    }
    return 0;
}

s32 VxNetPeerChannel::run(VxNetRequest* request) {
    if (request->mId == REQUEST_OPEN) return runOpen(request);
    return 1;
}

void VxNetPeerChannel::onFinished(VxNetRequest* request) { (void)request; }

void VxNetPeerChannel::onFailed(VxNetRequest* request) {
    Guard guard(*this);
    // A refused storage request is not reported to the listener.
    if (!mpListener || !request->mIsNeedAnswer || request->mId != REQUEST_OPEN) return;
    VxNetFatal record;
    request->getFatal(&record);
    mpListener->onOpenFailed(request->mSequence, record);
}

// Success takes one pass. A failure takes two: the first records it, sets phase 2 and returns 0 to
// be run again, the second tells the listener and returns 1.
s32 VxNetPeerChannel::runOpen(VxNetRequest* request) {
    Guard guard(*this);
    if (request->mPhase == 2) {
        VxNetFatal record;
        request->getFatal(&record);
        if (mpListener && request->mIsNeedAnswer) mpListener->onOpenFailed(request->mSequence, record);
        return 1;
    }
    const VxNetPeerAddress* address = static_cast<const VxNetPeerAddress*>(request->getPayload());

    s32 index = -1;
    for (s32 i = 0; i < kPeerCount; ++i) {
        if (!mPeer[i].mInUse) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        request->setFatal(E_NO_SLOT, 0, kNoNative);
        request->mPhase = 2;
        return 0;
    }
    // Claimed before the socket is made, so that freeEntry on the failure paths below clears this
    // entry and deletes the new socket with it.
    mPeer[index].mInUse = 1;

    if (!mpSocket) {
        VxNetSystem* system = VxNetSystem::getInstance();
        mpSocket = system ? system->createSocket(mNetKind, VxNetSocket::KIND_DATAGRAM, 0) : nullptr;
        if (!mpSocket) {
            // There is no socket to delete here, so the entry is reset directly.
            mPeer[index] = Peer{};
            request->setFatal(E_NO_SLOT, 0, kNoNative);
            setFatal(E_NO_SLOT, 0, kNoNative);
            request->mPhase = 2;
            return 0;
        }
        if (mpSocket->isFatal()) {
            VxNetFatal record;
            mpSocket->getFatal(&record);
            request->setFatal(&record);
            setFatal(&record);
            freeEntry(index);
            request->mPhase = 2;
            return 0;
        }
        // The local port counts only when the socket is made: after a first open with 10001, a
        // second one asking for 10002 still shares the socket on 10001.
        VxNetAddress local = {0, address->localPort};
        if (mpSocket->bind(&local) < 0) {
            VxNetFatal record;
            mpSocket->getFatal(&record);
            request->setFatal(&record);
            // A failed bind fails this request but not the channel, so a later open can try again,
            // with another port if need be.
            freeEntry(index);
            request->mPhase = 2;
            return 0;
        }
    }

    mPeer[index].ip = address->ip;
    mPeer[index].port = address->port;
    mPeer[index].mIsOpen = 1;
    // The entry is complete before the listener learns its index. An open that needs no answer
    // succeeds without telling the index.
    if (mpListener && request->mIsNeedAnswer) mpListener->onOpened(request->mSequence, index);
    return 1;
}
