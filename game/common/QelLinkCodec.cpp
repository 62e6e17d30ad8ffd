/*
 * Converts between the link's byte blocks and the values in them: it fills blocks with their
 * starting values, translates the settings block to and from the packed initial settings message,
 * and keeps small codes in bit fields of shared words. The fields are narrower than the values
 * they stand for, so each encoder must stay in step with its decoder. No state is kept here. The
 * block functions take no size, so the caller must pass buffers of the full block size.
 */
#include "game/common/QelLinkCodec.h"

#include <cstring>

namespace qelLink {

void initSettingsBlock(u8* s) {
    // Cleared first, so a setting not written below starts at 0.
    std::memset(s, 0, kSettingsBlockSize);
    wr32(s, set::kStationB, 1);
    wr32(s, set::kCashEntry, 5);
    for (u32 i = 0; i < 20; ++i) wr32(s, set::kReserved + i * 4, 0xFFFFFFFFu);
    wr32(s, set::kCreditLimit, 10000);
    wr32(s, set::kMaxPayout, 1000);
    s[set::kBit1] = 1;
    s[set::kBit2] = 1;
    s[set::kMedalsPerCoin] = 20;
    s[set::kBulkUnit] = 5;
    wr16(s, set::kBulkMedals, 100);
    s[set::kGameControl] = 20;
    for (u32 i = 0; i < kStationCount; ++i) {
        wr16(s, set::kBetStep + i * 2, 10);
        s[set::kFlagB + i] = 1;
        wr32(s, set::kGaugeLimit + i * 4, 500000);
        wr16(s, set::kTimer + i * 2, 20);
    }
    wr16(s, set::kMaxBet, 1000);
    s[set::kBit4] = 1;
    for (u32 i = 0; i < 8; ++i) s[set::kByteTable + i] = 20;
    s[set::kClosingValue] = 30;
}

void resetCommonBlock(u8* c) {
    // Only bit 15 of the flags outlives the reset: 0x8123 becomes 0x8000.
    const u32 kept = rd16(c, com::kFlags) & 0x8000u;
    std::memset(c, 0, kCommonBlockSize);
    c[com::kMode] = 0xFF;
    for (u32 i = 0; i < 10; ++i) c[com::kEntryList + i] = 0xFF;
    wr16(c, com::kFlags, kept);
}

void initStationWord(u8* w) {
    // The station number is the word's identity and has to be read before the clear wipes it.
    const u8 station = w[word::kStation];
    std::memset(w, 0, kStationWordSize);
    w[word::kStation] = station;
    wr32(w, word::kEmergency, 0x00005A00u);
}

void resetStationBlock(u8* b) {
    // Saved across the clear as in initStationWord; both rights then get the empty marker in place
    // of the cleared bytes.
    const u8 station = b[blk::kStation];
    std::memset(b, 0, kStationBlockSize);
    b[blk::kStation] = station;
    wr32(b, blk::kRights, kEmptyRight);
    wr32(b, blk::kRights + 4, kEmptyRight);
}

u32 betStepFromCode(u32 code) {
    static constexpr u32 kSteps[4] = {5, 10, 20, 50};
    // The mask lets decodeInitialSettings pass its word merely shifted, with the higher fields
    // still in it.
    return kSteps[code & 3];
}

u32 gaugeLimitFromCode(u32 code) {
    // Code 0 gives 5000, code 3 gives 30000, and 11 to 15 all give 500000.
    code &= 15;
    if (code == 0) return 5000;
    if (code <= 10) return code * 10000;
    return 500000;
}

u32 timerFromCode(u32 code) {
    // Codes 1 and 3 both mean 20, and encodeTimeCode writes only 1 for it.
    static constexpr u32 kTimers[4] = {10, 20, 30, 20};
    return kTimers[code & 3];
}

bool decodeInitialSettings(u8* s, const u8* m, u32 size) {
    // A refused message leaves the settings untouched, as nothing has been written yet.
    if (!s || !m || size < kInitialSettingsSize) return false;
    const u8 b0 = m[0];
    s[set::kBit0] = b0 & 1;
    s[set::kBit1] = (b0 >> 1) & 1;
    s[set::kBit2] = (b0 >> 2) & 1;
    s[set::kBit3] = (b0 >> 3) & 1;
    s[set::kBit4] = (b0 >> 4) & 1;
    s[set::kBulkOn] = (b0 >> 5) & 1;
    s[set::kClosingOn] = (b0 >> 6) & 1;
    s[set::kBit7] = (b0 >> 7) & 1;
    s[set::kClosingHour] = m[1];
    s[set::kClosingMinute] = m[2];
    s[set::kClosingValue] = m[3];
    wr16(s, set::kMaxBet, rd16(m, 4));
    // The payout travels in 16 bits but is stored in 32, so only values up to 65535 come through
    // the message unchanged.
    wr32(s, set::kMaxPayout, rd16(m, 6));
    wr32(s, set::kCreditLimit, rd32(m, 8));
    for (u32 i = 0; i < 8; ++i) s[set::kByteTable + i] = m[12 + i];
    s[set::kMedalsPerCoin] = m[20];
    s[set::kBulkUnit] = m[21];
    wr16(s, set::kBulkMedals, rd16(m, 22));
    s[set::kGameControl] = m[24];
    for (u32 pc = 0; pc < 3; ++pc) s[set::kTouch + pc] = (m[25] >> pc) & 1;
    for (u32 n = 0; n < kStationCount; ++n) {
        // One word a station: bit 0 flag A, bits 1-2 bet step, bit 3 flag B, bits 4-7 gauge limit,
        // bits 8-9 timer, bit 10 flag C. For example 0x11A gives a step of 10, flag B set, a limit
        // of 10000 and a timer of 20, with flags A and C clear.
        const u32 w = rd16(m, 26 + 2 * n);
        s[set::kFlagA + n] = w & 1;
        wr16(s, set::kBetStep + 2 * n, betStepFromCode(w >> 1));
        s[set::kFlagB + n] = (w >> 3) & 1;
        wr32(s, set::kGaugeLimit + 4 * n, gaugeLimitFromCode(w >> 4));
        wr16(s, set::kTimer + 2 * n, timerFromCode(w >> 8));
        s[set::kFlagC + n] = (w >> 10) & 1;
    }
    wr32(s, set::kSettingsWord, rd32(m, 232));
    return true;
}

// Known batches take the codes from 1 to kBatchCodeMask, so two batches that many apart share one
// code.
u32 encodeBatchCode(u32 batch) { return batch == kBatchUnknown ? kBatchCodeNone : 1 + batch % kBatchCodeMask; }

u32 decodeBatchCode(u32 code, u32 known) {
    code &= kBatchCodeMask;
    if (code == kBatchCodeNone) return kBatchUnknown;
    // The code alone cannot tell such batches apart, so a known batch that matches wins; otherwise
    // the lowest batch with that code is returned. With a mask of 31, batch 40 has code 10 and
    // decodes to 40 when known, else to 9.
    if (known != kBatchUnknown && encodeBatchCode(known) == code) return known;
    return code - 1;
}

u32 getStoredBatchCode(const u8* word) { return (word[word::kFlags] >> word::kStoredBatchShift) & kBatchCodeMask; }

void setStoredBatchCode(u8* word, u32 code) {
    // The low three bits of the byte hold other flags and are kept.
    word[word::kFlags] =
        static_cast<u8>((word[word::kFlags] & 7u) | (code & kBatchCodeMask) << word::kStoredBatchShift);
}

u32 getStoredCoinBatchCode(const u8* common, u32 station) {
    if (station >= kStationCount) return kBatchCodeNone;
    return (rd32(common, com::kStoredCoinBatches) >> (5 * station)) & kBatchCodeMask;
}

void setStoredCoinBatchCode(u8* common, u32 station, u32 code) {
    if (station >= kStationCount) return;
    const u32 shift = 5 * station;
    // The old field is cleared before the new code is merged, or bits of both would mix. Station 2
    // has its field at bit 10.
    const u32 w = rd32(common, com::kStoredCoinBatches) & ~(kBatchCodeMask << shift);
    wr32(common, com::kStoredCoinBatches, w | (code & kBatchCodeMask) << shift);
}

namespace {

// Joins five bytes, which need not be neighbours, into one 40-bit number with the first byte
// lowest. A 6-bit code may then cross a byte border: station 1 takes bits 6 to 11, from the first
// two bytes.
u64 storedSeatBits(const u8* common) {
    u64 bits = 0;
    for (u32 i = 0; i < 5; ++i) bits |= u64{common[kStoredSeatBytes[i]]} << (8 * i);
    return bits;
}

}  // namespace

// Each medal the hopper pays moves the state by one (a medal of the credit
// into the pending, or the pending paid), so that twice the credit and the
// pending fall by one a step: a late message holding an earlier state of
// the same payout is told apart for 63 steps.
u32 encodeStoredSeatCode(u32 credit, u32 pending) { return static_cast<u32>((2 * u64{credit} + pending) % 63) + 1; }

// A station out of range reads as 0, which encodeStoredSeatCode never returns, its codes running
// from 1 to 63. A credit of 10 with 3 pending gives 24.
u32 getStoredSeatCode(const u8* common, u32 station) {
    if (station >= kStationCount) return 0;
    return static_cast<u32>(storedSeatBits(common) >> (6 * station)) & kStoredSeatCodeMask;
}

void setStoredSeatCode(u8* common, u32 station, u32 code) {
    if (station >= kStationCount) return;
    const u32 shift = 6 * station;
    // The mask is widened to 64 bits before the shift, because six bits shifted by 30 would run
    // past a 32-bit word.
    const u64 bits =
        (storedSeatBits(common) & ~(u64{kStoredSeatCodeMask} << shift)) | u64{code & kStoredSeatCodeMask} << shift;
    for (u32 i = 0; i < 5; ++i) common[kStoredSeatBytes[i]] = static_cast<u8>(bits >> (8 * i));
}

// Inverse of betStepFromCode. A step outside its table takes code 1, so 15 would come back as 10.
u32 encodeStakeCode(u32 step) { return step == 5 ? 0 : step == 20 ? 2 : step == 50 ? 3 : 1; }
u32 encodeCapCode(u32 limit) {
    // Searches the decoder itself, so the two cannot drift apart. 70000 gives code 7; a limit that
    // is not found, such as 25000, gives 11 and comes back as 500000.
    for (u32 code = 0; code <= 10; ++code)
        if (gaugeLimitFromCode(code) == limit) return code;
    return 11;
}
// A timer other than 10 or 30 takes code 1 and comes back as 20.
u32 encodeTimeCode(u32 timer) { return timer == 10 ? 0 : timer == 30 ? 2 : 1; }

void encodeInitialSettings(u8* m, const u8* s, const u8* even, const u8* odd) {
    // Bytes not written below, such as a seat record passed as null, go out as 0.
    std::memset(m, 0, kInitialSettingsSize);
    // Each setting is cut to one bit, so a stored value above 1 cannot spill into its neighbours.
    m[0] = static_cast<u8>((s[set::kBit0] & 1) | (s[set::kBit1] & 1) << 1 | (s[set::kBit2] & 1) << 2 |
                           (s[set::kBit3] & 1) << 3 | (s[set::kBit4] & 1) << 4 | (s[set::kBulkOn] & 1) << 5 |
                           (s[set::kClosingOn] & 1) << 6 | (s[set::kBit7] & 1) << 7);
    m[1] = s[set::kClosingHour];
    m[2] = s[set::kClosingMinute];
    m[3] = s[set::kClosingValue];
    wr16(m, 4, rd16(s, set::kMaxBet));
    wr16(m, 6, rd32(s, set::kMaxPayout));
    wr32(m, 8, rd32(s, set::kCreditLimit));
    for (u32 i = 0; i < 8; ++i) m[12 + i] = s[set::kByteTable + i];
    m[20] = s[set::kMedalsPerCoin];
    m[21] = s[set::kBulkUnit];
    wr16(m, 22, rd16(s, set::kBulkMedals));
    m[24] = s[set::kGameControl];
    m[25] = static_cast<u8>((s[set::kTouch] & 1) | (s[set::kTouch + 1] & 1) << 1 | (s[set::kTouch + 2] & 1) << 2);
    for (u32 n = 0; n < kStationCount; ++n) {
        // Same bit places as in decodeInitialSettings. The codes need no mask: the limit's is at
        // most 11 and fits four bits, the others at most 3 and fit two.
        const u32 w = (s[set::kFlagA + n] & 1u) | encodeStakeCode(rd16(s, set::kBetStep + 2 * n)) << 1 |
            (s[set::kFlagB + n] & 1u) << 3 | encodeCapCode(rd32(s, set::kGaugeLimit + 4 * n)) << 4 |
            encodeTimeCode(rd16(s, set::kTimer + 2 * n)) << 8 | (s[set::kFlagC + n] & 1u) << 10;
        wr16(m, 26 + 2 * n, w);
    }
    // The odd seat's record follows directly behind the even one's; decodeInitialSettings reads
    // neither.
    if (even) std::memcpy(m + kSeatRecordOffset, even, kSeatRecordSize);
    if (odd) std::memcpy(m + kSeatRecordOffset + kSeatRecordSize, odd, kSeatRecordSize);
    wr32(m, 232, rd32(s, set::kSettingsWord));
}

}  // namespace qelLink
