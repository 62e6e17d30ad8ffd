#pragma once
// The smallest protocol: per route, only the latest message of up to 255
// bytes, sent once and unreliably. A message that is not sent by the time
// the next one comes is replaced. Payload: tag byte, length byte, data.

#include "engine/network/Protocol.h"

namespace nNetwork {

class ProtocolMinimum : public Protocol {
    VX_DTI_DECLARE(ProtocolMinimum)

public:
    static constexpr u32 kRoutes = 16;
    static constexpr u32 kMaxMessage = 255;
    // The error a route records when the session refuses a message.
    static constexpr u32 E_REFUSED = 0x80030001u;

    ProtocolMinimum() : Protocol(0) {}
    ~ProtocolMinimum() override = default;

    void update() override {}
    bool openRoute(s32) override { return true; }
    void closeRoute(s32 route) override;
    // False for more than 255 bytes or a route outside 0-15.
    bool send(const void* data, u32 size, s32 route, u32 flags, u32 tag, u32 memberSequence) override;
    bool write(s32 route, PacketWriter& writer, u32 room, Route* routeRecord) override;
    bool mayWrite(s32 route) const override;
    void receive(s32 route, const u8* payload, u32 length) override;

    // The message waiting on a route (length 0 when none).
    struct Slot {
        u8 mTag = 0;
        u8 mLength = 0;
        u8 mData[kMaxMessage] = {};
    };
    const Slot& getSlot(s32 route) const { return mSlot[static_cast<u32>(route) % kRoutes]; }

    // Payloads dropped because a message ran past their end.
    u32 mMalformed = 0;

private:
    Slot mSlot[kRoutes];
};

}  // namespace nNetwork
