/*
 * Keeps one waiting message per route: send fills the route's slot, write empties it into a
 * datagram, and receive splits a payload into its messages and delivers them one by one. A slot's
 * length is the only sign that a message waits, so 0 means empty.
 */
#include "engine/network/ProtocolMinimum.h"

#include <cstring>

#include "engine/core/VxMemoryStream.h"
#include "engine/network/PacketWriter.h"
#include "engine/network/Route.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(ProtocolMinimum, "nNetwork::ProtocolMinimum", Protocol, 0);

void ProtocolMinimum::closeRoute(s32 route) {
    if (route >= 0 && route < static_cast<s32>(kRoutes)) mSlot[route].mLength = 0;
}

bool ProtocolMinimum::send(const void* data, u32 size, s32 route, u32, u32 tag, u32) {
    if (size > kMaxMessage || route < 0 || route >= static_cast<s32>(kRoutes)) return false;
    if (size > 0 && !data) return false;
    Slot& slot = mSlot[route];
    slot.mTag = static_cast<u8>(tag & 0x0F);
    // The limit of 255 lets the size fit this byte. Size 0 is accepted and cancels a message still
    // waiting.
    slot.mLength = static_cast<u8>(size);
    if (size) std::memcpy(slot.mData, data, size);
    return true;
}

bool ProtocolMinimum::mayWrite(s32 route) const {
    return route >= 0 && route < static_cast<s32>(kRoutes) && mSlot[route].mLength != 0;
}

bool ProtocolMinimum::write(s32 route, PacketWriter& writer, u32 room, Route*) {
    if (route < 0 || route >= static_cast<s32>(kRoutes)) return false;
    Slot& slot = mSlot[route];
    if (slot.mLength == 0) return false;
    // Two bytes for tag and length: a message of 100 bytes needs 102.
    const u32 need = slot.mLength + 2u;
    const u32 remaining = writer.remaining();
    if ((remaining < room ? remaining : room) < need) {
        // Sent once or not at all: a message that does not fit is dropped.
        slot.mLength = 0;
        return false;
    }
    const u8 head[2] = {slot.mTag, slot.mLength};
    VxMemoryStream* out = writer.getStream();
    out->write(head, 2);
    out->write(slot.mData, slot.mLength);
    slot.mLength = 0;
    return true;
}

void ProtocolMinimum::receive(s32 route, const u8* payload, u32 length) {
    if (!payload) return;
    u32 at = 0;
    // The size check below keeps at from passing length, so the unsigned difference cannot wrap. A
    // single byte left over is ignored.
    while (length - at >= 2) {
        const u8 tag = payload[at] & 0x0F;
        const u32 size = payload[at + 1];
        at += 2;
        if (size > length - at) {
            ++mMalformed;
            return;
        }
        if (size && mpSession && !mpSession->deliver(tag, route, payload + at, size))
            if (Route* r = mpSession->getRoute(route)) r->recordError(E_REFUSED, 0, 0x80000000u);
        at += size;
    }
}

}  // namespace nNetwork
