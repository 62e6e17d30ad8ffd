#pragma once
// The engine's own messages between members, all remote calls. The
// connection manager's travel on tag 2 over route indexes, reliably on the
// system protocol; the session's and the match object's on tag 3 to
// members. Bodies, u16 and u32 most significant byte first; "var" is the
// 7-bit variable-length integer, and a "var/16" carries a time in ms as
// (ms >> 4), read back as (var + 1) << 4:
//   RouteKey     u32 key, 64 bytes name
//   RouteKeyAck, TryConnect, Leave   empty
//   HealthCheck  u8 loss x 255 (truncated), read as u8 / 255
//   LinkState    per member slot 0-15: var/16 pacing, var/16 RttQ3, u8 hop
//                state; u8 count (at most 16); count x (u32 route key,
//                var/16 interval)
//   ReqDetour    64 bytes target unique id
//   AnsDetour    64 bytes target; u8 count (at most 16); when count > 0:
//                var/16 delay and count x u8 hop (member index 0-15)
//   Config       u8 change mask; the 8 bytes of name part i for each set
//                bit i, bit 0 first
//   Core         u32 length (at most 1024), the bytes (never sent here)
//   Entry        1 bit
//   Match, Terminate  1 bit fixed flag, 16 bits member mask (bit i =
//                member i): 17 bits in 3 bytes
// A reader refuses a count, length or member index past its limit.

#include "engine/network/VxNetUniqueId.h"
#include "engine/network/cRemoteCall.h"

namespace nNetwork {

class RpcNetSystem_RouteKey : public cRemoteCall {
    VX_DTI_DECLARE(RpcNetSystem_RouteKey)

public:
    static constexpr u32 kNameSize = 64;
    RpcNetSystem_RouteKey() = default;
    ~RpcNetSystem_RouteKey() override = default;
    bool write(BitWriter& bits) override;
    bool read(BitReader& bits) override;

    u32 mKey = 0;
    char mName[kNameSize] = {};
};

class RpcNetSystem_RouteKeyAck : public cRemoteCall {
    VX_DTI_DECLARE(RpcNetSystem_RouteKeyAck)

public:
    RpcNetSystem_RouteKeyAck() = default;
    ~RpcNetSystem_RouteKeyAck() override = default;
    bool write(BitWriter& bits) override;
    bool read(BitReader& bits) override;
};

class RpcNetSystem_TryConnect : public cRemoteCall {
    VX_DTI_DECLARE(RpcNetSystem_TryConnect)

public:
    RpcNetSystem_TryConnect() = default;
    ~RpcNetSystem_TryConnect() override = default;
    bool write(BitWriter& bits) override;
    bool read(BitReader& bits) override;
};

class RpcNetSystem_HealthCheck : public cRemoteCall {
    VX_DTI_DECLARE(RpcNetSystem_HealthCheck)

public:
    RpcNetSystem_HealthCheck() = default;
    ~RpcNetSystem_HealthCheck() override = default;
    // A loss outside 0 to 1 (or not a number) is sent as its nearest end.
    bool write(BitWriter& bits) override;
    bool read(BitReader& bits) override;

    f32 mLoss = 0;
};

class RpcNetSystem_LinkState : public cRemoteCall {
    VX_DTI_DECLARE(RpcNetSystem_LinkState)

public:
    static constexpr u32 kSlots = 16;
    static constexpr u32 kMaxPairs = 16;
    RpcNetSystem_LinkState() = default;
    ~RpcNetSystem_LinkState() override = default;
    // False for a count above 16.
    bool write(BitWriter& bits) override;
    bool read(BitReader& bits) override;

    u8 mHopState[kSlots] = {};
    u32 mRttQ3[kSlots] = {};
    u32 mPacing[kSlots] = {};
    u8 mCount = 0;
    u32 mRouteKey[kMaxPairs] = {};
    u32 mInterval[kMaxPairs] = {};
};

class RpcNetSystem_ReqDetour : public cRemoteCall {
    VX_DTI_DECLARE(RpcNetSystem_ReqDetour)

public:
    RpcNetSystem_ReqDetour() = default;
    ~RpcNetSystem_ReqDetour() override = default;
    bool write(BitWriter& bits) override;
    bool read(BitReader& bits) override;

    VxNetUniqueId mTarget;
};

class RpcNetSystem_AnsDetour : public cRemoteCall {
    VX_DTI_DECLARE(RpcNetSystem_AnsDetour)

public:
    static constexpr u32 kMaxHops = 16;
    RpcNetSystem_AnsDetour() = default;
    ~RpcNetSystem_AnsDetour() override = default;
    // False for a count above 16 or a hop above 15.
    bool write(BitWriter& bits) override;
    bool read(BitReader& bits) override;

    u8 mCount = 0;
    u32 mHops[kMaxHops] = {};
    u32 mDelay = 0;
    VxNetUniqueId mTarget;
};

class RpcNetSystem_Config : public cRemoteCall {
    VX_DTI_DECLARE(RpcNetSystem_Config)

public:
    static constexpr u32 kNameSize = 64;
    static constexpr u32 kPartSize = 8;
    RpcNetSystem_Config() = default;
    ~RpcNetSystem_Config() override = default;
    bool write(BitWriter& bits) override;
    // The parts not in the mask stay zero.
    bool read(BitReader& bits) override;

    u8 mMask = 0;
    char mName[kNameSize] = {};
};

class RpcNetSystem_Core : public cRemoteCall {
    VX_DTI_DECLARE(RpcNetSystem_Core)

public:
    static constexpr u32 kMaxData = 1024;
    RpcNetSystem_Core() = default;
    ~RpcNetSystem_Core() override = default;
    // False for a length above 1024.
    bool write(BitWriter& bits) override;
    bool read(BitReader& bits) override;

    u32 mLength = 0;
    u8 mData[kMaxData] = {};
};

class RpcNetSystem_Leave : public cRemoteCall {
    VX_DTI_DECLARE(RpcNetSystem_Leave)

public:
    RpcNetSystem_Leave() = default;
    ~RpcNetSystem_Leave() override = default;
    bool write(BitWriter& bits) override;
    bool read(BitReader& bits) override;
};

class RpcNetSystem_Entry : public cRemoteCall {
    VX_DTI_DECLARE(RpcNetSystem_Entry)

public:
    RpcNetSystem_Entry() = default;
    ~RpcNetSystem_Entry() override = default;
    bool write(BitWriter& bits) override;
    bool read(BitReader& bits) override;

    bool mFlag = false;
};

class RpcNetSystem_Match : public cRemoteCall {
    VX_DTI_DECLARE(RpcNetSystem_Match)

public:
    RpcNetSystem_Match() = default;
    ~RpcNetSystem_Match() override = default;
    bool write(BitWriter& bits) override;
    bool read(BitReader& bits) override;

    bool mFixed = false;
    u64 mMask = 0;  // bits 0-15 used
};

class RpcNetSystem_Terminate : public cRemoteCall {
    VX_DTI_DECLARE(RpcNetSystem_Terminate)

public:
    RpcNetSystem_Terminate() = default;
    ~RpcNetSystem_Terminate() override = default;
    bool write(BitWriter& bits) override;
    bool read(BitReader& bits) override;

    bool mFixed = false;
    u64 mMask = 0;  // bits 0-15 used
};

}  // namespace nNetwork
