/*
 * Turns the network system's remote calls into bits and back. Each read takes the fields in
 * exactly the order and width its write used, with no tags between them, so the two must change
 * together. Writers that check a range do so before the first bit, so a refused call writes
 * nothing. A reader that returns false may already have overwritten some fields, and the call's
 * contents are then not to be used.
 */
#include "engine/network/RpcNetSystem.h"

#include <cstring>

#include "engine/network/BitReader.h"
#include "engine/network/BitWriter.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(RpcNetSystem_RouteKey, "nNetwork::RpcNetSystem_RouteKey", cRemoteCall, 0);
VX_DTI_DEFINE_NAMED(RpcNetSystem_RouteKeyAck, "nNetwork::RpcNetSystem_RouteKeyAck", cRemoteCall, 0);
VX_DTI_DEFINE_NAMED(RpcNetSystem_TryConnect, "nNetwork::RpcNetSystem_TryConnect", cRemoteCall, 0);
VX_DTI_DEFINE_NAMED(RpcNetSystem_HealthCheck, "nNetwork::RpcNetSystem_HealthCheck", cRemoteCall, 0);
VX_DTI_DEFINE_NAMED(RpcNetSystem_LinkState, "nNetwork::RpcNetSystem_LinkState", cRemoteCall, 0);
VX_DTI_DEFINE_NAMED(RpcNetSystem_ReqDetour, "nNetwork::RpcNetSystem_ReqDetour", cRemoteCall, 0);
VX_DTI_DEFINE_NAMED(RpcNetSystem_AnsDetour, "nNetwork::RpcNetSystem_AnsDetour", cRemoteCall, 0);
VX_DTI_DEFINE_NAMED(RpcNetSystem_Config, "nNetwork::RpcNetSystem_Config", cRemoteCall, 0);
VX_DTI_DEFINE_NAMED(RpcNetSystem_Core, "nNetwork::RpcNetSystem_Core", cRemoteCall, 0);
VX_DTI_DEFINE_NAMED(RpcNetSystem_Leave, "nNetwork::RpcNetSystem_Leave", cRemoteCall, 0);
VX_DTI_DEFINE_NAMED(RpcNetSystem_Entry, "nNetwork::RpcNetSystem_Entry", cRemoteCall, 0);
VX_DTI_DEFINE_NAMED(RpcNetSystem_Match, "nNetwork::RpcNetSystem_Match", cRemoteCall, 0);
VX_DTI_DEFINE_NAMED(RpcNetSystem_Terminate, "nNetwork::RpcNetSystem_Terminate", cRemoteCall, 0);

namespace {

// Highest relay index a detour answer may carry, checked when writing and when reading.
constexpr u32 kMaxMember = 15;

// A time in ms as its sixteenths, and back: the value of the sixteenth
// above (so a time is never read back shorter than it was).
void writeSixteenths(BitWriter& bits, u32 ms) { bits.writeVarU32(ms >> 4); }
// 100 ms goes out as 6 and comes back as 112, and 0 comes back as 16. Each trip adds 1 to 16 ms,
// so a value passed on repeatedly grows. The sum is made in 64 bits because the largest inputs
// would overflow 32.
u32 readSixteenths(BitReader& bits) {
    const u64 ms = (static_cast<u64>(bits.readVarU32()) + 1) << 4;
    return ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(ms);
}

u8 readU8(BitReader& bits) {
    u8 v = 0;
    bits.readBytes(&v, 1);
    return v;
}
void writeU8(BitWriter& bits, u8 v) { bits.writeBytes(&v, 1); }

void writeId(BitWriter& bits, const VxNetUniqueId& id) { bits.writeBytes(id.getBytes(), VxNetUniqueId::kSize); }
// The id has a fixed size, so no length goes before it.
void readId(BitReader& bits, VxNetUniqueId& id) {
    u8 bytes[VxNetUniqueId::kSize];
    bits.readBytes(bytes, sizeof bytes);
    id.setData(bytes, sizeof bytes);
}

// The body that the match and terminate lists share.
void writeMemberList(BitWriter& bits, bool fixed, u64 mask) {
    bits.writeBits(fixed ? 1u : 0u, 1);
    // Bits of the mask above the sixteenth are dropped; the reader's mask has them as 0.
    bits.writeBits(static_cast<u32>(mask & 0xFFFF), 16);
    bits.finish();
}
void readMemberList(BitReader& bits, bool& fixed, u64& mask) {
    fixed = bits.readBits(1) != 0;
    mask = bits.readBits(16);
}

}  // namespace

bool RpcNetSystem_RouteKey::write(BitWriter& bits) {
    bits.writeU32(mKey);
    bits.writeBytes(mName, kNameSize);
    return true;
}

bool RpcNetSystem_RouteKey::read(BitReader& bits) {
    mKey = bits.readU32();
    bits.readBytes(mName, kNameSize);
    return true;
}

// These calls have no body: their arrival is the whole message.
bool RpcNetSystem_RouteKeyAck::write(BitWriter&) { return true; }
bool RpcNetSystem_RouteKeyAck::read(BitReader&) { return true; }
bool RpcNetSystem_TryConnect::write(BitWriter&) { return true; }
bool RpcNetSystem_TryConnect::read(BitReader&) { return true; }
bool RpcNetSystem_Leave::write(BitWriter&) { return true; }
bool RpcNetSystem_Leave::read(BitReader&) { return true; }

bool RpcNetSystem_HealthCheck::write(BitWriter& bits) {
    // The clamp also keeps the conversion to u8 defined, as the product stays within 0 to 255.
    const f32 loss = mLoss > 0.0f ? (mLoss < 1.0f ? mLoss : 1.0f) : 0.0f;  // a NaN gives 0
    writeU8(bits, static_cast<u8>(loss * 255.0f));
    return true;
}

bool RpcNetSystem_HealthCheck::read(BitReader& bits) {
    // The writer truncates, so a loss of 0.5 travels as 127 and is read as about 0.498, while 0
    // and 1 keep their ends of the scale.
    mLoss = static_cast<f32>(readU8(bits)) * (1.0f / 255.0f);
    return true;
}

// All kSlots rows go out, used or not, so only the list of key and interval pairs needs a count.
bool RpcNetSystem_LinkState::write(BitWriter& bits) {
    if (mCount > kMaxPairs) return false;
    for (u32 i = 0; i < kSlots; ++i) {
        writeSixteenths(bits, mPacing[i]);
        writeSixteenths(bits, mRttQ3[i]);
        writeU8(bits, mHopState[i]);
    }
    writeU8(bits, mCount);
    for (u32 i = 0; i < mCount; ++i) {
        bits.writeU32(mRouteKey[i]);
        writeSixteenths(bits, mInterval[i]);
    }
    return true;
}

bool RpcNetSystem_LinkState::read(BitReader& bits) {
    for (u32 i = 0; i < kSlots; ++i) {
        mPacing[i] = readSixteenths(bits);
        mRttQ3[i] = readSixteenths(bits);
        mHopState[i] = readU8(bits);
    }
    mCount = readU8(bits);
    // The count comes from the sender and bounds the writes into fixed arrays, so it is tested
    // before the loop. The slot rows have been replaced by then.
    if (mCount > kMaxPairs) return false;
    for (u32 i = 0; i < mCount; ++i) {
        mRouteKey[i] = bits.readU32();
        mInterval[i] = readSixteenths(bits);
    }
    return true;
}

bool RpcNetSystem_ReqDetour::write(BitWriter& bits) {
    writeId(bits, mTarget);
    return true;
}

bool RpcNetSystem_ReqDetour::read(BitReader& bits) {
    readId(bits, mTarget);
    return true;
}

bool RpcNetSystem_AnsDetour::write(BitWriter& bits) {
    if (mCount > kMaxHops) return false;
    // Checking before anything is written also makes the narrowing to u8 below lossless.
    for (u32 i = 0; i < mCount; ++i)
        if (mHops[i] > kMaxMember) return false;
    writeId(bits, mTarget);
    writeU8(bits, mCount);
    // An answer without hops ends here and carries no delay. The reader stops at the same point,
    // leaving mDelay and mHops as they were, so they mean something only when mCount is above 0.
    if (mCount == 0) return true;
    writeSixteenths(bits, mDelay);
    for (u32 i = 0; i < mCount; ++i) writeU8(bits, static_cast<u8>(mHops[i]));
    return true;
}

bool RpcNetSystem_AnsDetour::read(BitReader& bits) {
    readId(bits, mTarget);
    mCount = readU8(bits);
    if (mCount > kMaxHops) return false;
    if (mCount == 0) return true;
    mDelay = readSixteenths(bits);
    for (u32 i = 0; i < mCount; ++i) {
        mHops[i] = readU8(bits);
        if (mHops[i] > kMaxMember) return false;
    }
    return true;
}

// Bit i of the mask says that part i of the name follows. A mask of 5 sends parts 0 and 2, which
// is 1 + 2 * kPartSize bytes.
bool RpcNetSystem_Config::write(BitWriter& bits) {
    writeU8(bits, mMask);
    for (u32 i = 0; i < 8; ++i)
        if (mMask & (1u << i)) bits.writeBytes(mName + kPartSize * i, kPartSize);
    return true;
}

bool RpcNetSystem_Config::read(BitReader& bits) {
    mMask = readU8(bits);
    // Parts that were not sent read as zeros instead of keeping bytes from an earlier call.
    std::memset(mName, 0, sizeof mName);
    for (u32 i = 0; i < 8; ++i)
        if (mMask & (1u << i)) bits.readBytes(mName + kPartSize * i, kPartSize);
    return true;
}

bool RpcNetSystem_Core::write(BitWriter& bits) {
    // The length also bounds the read from mData, so it is tested before use.
    if (mLength > kMaxData) return false;
    bits.writeU32(mLength);
    bits.writeBytes(mData, mLength);
    return true;
}

bool RpcNetSystem_Core::read(BitReader& bits) {
    mLength = bits.readU32();
    if (mLength > kMaxData) {
        // A refused length is reset, so mLength never exceeds kMaxData after a read and mData
        // keeps its old bytes.
        mLength = 0;
        return false;
    }
    bits.readBytes(mData, mLength);
    return true;
}

bool RpcNetSystem_Entry::write(BitWriter& bits) {
    bits.writeBits(mFlag ? 1u : 0u, 1);
    // One bit does not fill a byte, so the writer is finished after it, as in the member lists.
    bits.finish();
    return true;
}

bool RpcNetSystem_Entry::read(BitReader& bits) {
    mFlag = bits.readBits(1) != 0;
    return true;
}

// Shares its layout with RpcNetSystem_Terminate: the body alone does not tell the two apart, only
// the type of the call does.
bool RpcNetSystem_Match::write(BitWriter& bits) {
    writeMemberList(bits, mFixed, mMask);
    return true;
}

bool RpcNetSystem_Match::read(BitReader& bits) {
    readMemberList(bits, mFixed, mMask);
    return true;
}

bool RpcNetSystem_Terminate::write(BitWriter& bits) {
    writeMemberList(bits, mFixed, mMask);
    return true;
}

// A change to the shared list helper alters this call and RpcNetSystem_Match together.
bool RpcNetSystem_Terminate::read(BitReader& bits) {
    readMemberList(bits, mFixed, mMask);
    return true;
}

}  // namespace nNetwork
