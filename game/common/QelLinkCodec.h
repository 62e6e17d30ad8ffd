#pragma once
// The byte images the satellite and the center exchange: the station block
// and station word of a seat, the PC's settings block, the common block and
// the initial-settings message (tag 8). Every field is read and written one by
// one, little-endian, at its offset; nothing here copies a struct.

#include "engine/base/VxBytes.h"
#include "engine/base/VxTypes.h"

namespace qelLink {

constexpr u32 kStationBlockSize = 152;
constexpr u32 kStationWordSize = 8;
constexpr u32 kSettingsBlockSize = 212;
constexpr u32 kCommonBlockSize = 44;
constexpr u32 kInitialSettingsSize = 236;
constexpr u32 kSeatRecordSize = 96;
constexpr u32 kSeatRecordOffset = 40;
constexpr u32 kStationCount = 6;
// The two seats' medal batch codes in the initial settings (bytes the
// common settings leave unused): the even seat's at 38, the odd seat's at 39.
constexpr u32 kSeatBatchOffset = 38;
// Bytes 18-19 of a seat record (left free by the record's fields): of the
// credit at offset 0, the medals the center's store holds as waiting for
// the seat's hopper (a payout the store saw open), at most 0xFFFF.
constexpr u32 kSeatPendingOffset = 18;

// The coin batch codes of the six stations in the initial settings: bits
// 11-15 of each station's setting word (bytes 26 + 2 x station), which its
// settings leave free.
constexpr u32 kSettingCoinBatchShift = 11;

// A medal (or coin) batch number nobody knows: the next batch the board
// reports is counted, whatever its number.
constexpr u32 kBatchUnknown = 0xFFFFFFFFu;

// Where a medal batch number travels outside the station block (the word
// the center sends, the initial settings, the center's backup store), it
// goes as a 5-bit code: 0 for none known, else 1 + the number modulo 31.
// Numbers 0-30 come back exactly; a larger one only against the number the
// reader knows (decodeBatchCode).
constexpr u32 kBatchCodeMask = 31;
constexpr u32 kBatchCodeNone = 0;
u32 encodeBatchCode(u32 batch);
// The number of a code: kBatchUnknown for code 0; `known` when the code is
// that number's; else the number 0-30 the code names.
u32 decodeBatchCode(u32 code, u32 known = kBatchUnknown);

// An empty JP lottery right entry: rank field 15, value 0.
constexpr u32 kEmptyRight = 0x00F00000u;

inline u16 rd16(const u8* p, u32 off) { return readLE16(p + off); }
inline u32 rd32(const u8* p, u32 off) { return readLE32(p + off); }
inline void wr16(u8* p, u32 off, u32 v) { writeLE16(p + off, static_cast<u16>(v)); }
inline void wr32(u8* p, u32 off, u32 v) { writeLE32(p + off, v); }

// Station block offsets.
namespace blk {
constexpr u32 kStation = 0, kFlags = 1, kPhase = 2, kSubCode = 3, kLinkFlags = 4, kMechError = 6, kCancel = 10;
constexpr u32 kMedalsIn = 12, kMedalsOut = 16, kTotalBet = 20, kTotalWin = 24, kGames = 28, kServiceGauge = 32;
constexpr u32 kServiceJp = 36, kServiceDice = 38, kCoinsIn = 40, kCoinsToCredit = 42, kCoinsToStake = 44;
constexpr u32 kCoinsPending = 46, kCenterTest = 47, kCredit = 48, kPayoutPending = 52, kGaugeLevel = 56;
constexpr u32 kRights = 60, kLinkCounter = 68, kUnitBets = 72, kUnitExtraBets = 78, kUnitCountC = 84;
constexpr u32 kUnitCountD = 90, kBossBet = 96, kPremiereStake = 98, kBoardBits = 100, kDiceStock = 132;
constexpr u32 kBoardPosition = 133, kJpWaitStake = 134, kBonusCounter = 135, kLuckyBets = 136, kLuckyValue = 144;
constexpr u32 kFinalBet = 146;
// The number of the last medal batch of the mechanics board that the credit
// above includes (kBatchUnknown when not known).
constexpr u32 kMedalBatch = 148;
// The code (encodeBatchCode) of the number of the last coin batch that the
// coins in and coins pending above include; in the byte the block leaves
// free before the medal batch.
constexpr u32 kCoinBatch = 147;
// The u16 the block leaves free after the link flags: the number of times
// the seat's trade-show page asked the center for its emergency sea battle
// (1-0xFFFF, wrapping past 0; 0 when never since the seat started). Each
// change to a number other than 0 is one request; a fall to 0 (the seat
// started again) and a number the center saw already are none.
constexpr u32 kEmergencyRequest = 8;
}  // namespace blk

// Station word offsets.
namespace word {
constexpr u32 kStation = 0, kFlags = 1, kPremiumA = 2, kPremiumB = 3, kEmergency = 4, kMinigamePayout = 5;
constexpr u32 kError = 6;
// Bits 3-7 of the flags byte (bits the satellite does not read): the code
// of the medal batch number that the center's backup store holds for good
// with the station's credit (kBatchCodeNone when it holds none).
constexpr u32 kStoredBatchShift = 3;
// Bit 2 of the flags byte (a bit the entry handshake leaves free): the
// center's backup store holds medals waiting for the station's hopper (a
// payout it has seen open and not yet seen end). The satellite starts the
// hopper only once the store holds the payout, and lets the board forget a
// payout only once the store has seen it end.
constexpr u8 kStoredPayoutBit = 0x04;
}  // namespace word

// The stored batch code of a station word, and back (bits 0-2 kept).
u32 getStoredBatchCode(const u8* word);
void setStoredBatchCode(u8* word, u32 code);

// Settings block offsets.
namespace set {
constexpr u32 kDip = 0, kStationA = 4, kStationB = 8, kCashEntry = 12, kReserved = 16, kCreditLimit = 100;
constexpr u32 kMaxPayout = 104, kBit1 = 108, kBit3 = 109, kBit2 = 110, kBit0 = 111, kMedalsPerCoin = 112;
constexpr u32 kBulkUnit = 113, kBulkMedals = 114, kBulkOn = 116, kGameControl = 117, kBit7 = 118;
constexpr u32 kBetStep = 120, kMaxBet = 132, kFlagB = 134, kTouch = 140, kGaugeLimit = 144, kFlagA = 168;
constexpr u32 kBit4 = 174, kByteTable = 175, kClosingOn = 183, kClosingHour = 184, kClosingMinute = 185;
constexpr u32 kClosingValue = 186, kTimer = 188, kFlagC = 200, kSettingsWord = 208;
}  // namespace set

// Common block offsets.
namespace com {
constexpr u32 kMode = 0, kParticipants = 1, kPhases = 2, kError = 8, kByteA = 10, kByteB = 11, kEntryCount = 12;
constexpr u32 kEntryList = 16, kFlags = 26, kFlagA = 28, kCounts = 30, kTestState = 32, kByteD = 34;
constexpr u32 kByteE = 35, kByteC = 36, kCenterByteB = 37, kCenterByteA = 38;
// The reserved word at the block's end: the code of the coin batch number
// that the center's backup store holds for good with each station's coins,
// station s in bits 5s to 5s + 4 (kBatchCodeNone when it holds none).
constexpr u32 kStoredCoinBatches = 40;
}  // namespace com

// A station's stored coin batch code in a common block, and back.
u32 getStoredCoinBatchCode(const u8* common, u32 station);
void setStoredCoinBatchCode(u8* common, u32 station, u32 code);

// Bytes 13-15, 29 and 39 of the common block (bytes the block leaves free),
// read as one 40-bit number with byte 13 lowest: for station s, bits 6s to
// 6s + 5 hold the code (encodeStoredSeatCode) of the credit and the medals
// waiting for its hopper that the center's backup store holds for good.
// A seat whose hopper pays a medal at a time asks for the next medal only
// once the store holds what the last one left.
constexpr u32 kStoredSeatBytes[5] = {13, 14, 15, 29, 39};
constexpr u32 kStoredSeatCodeMask = 63;
// 1-63; the codes of two states a medal or a few apart differ.
u32 encodeStoredSeatCode(u32 credit, u32 pending);
u32 getStoredSeatCode(const u8* common, u32 station);
void setStoredSeatCode(u8* common, u32 station, u32 code);

// The settings block's defaults, written before any message arrives.
void initSettingsBlock(u8* settings);
// The common block's reset values: mode -1, entry list all 15, flags 0.
// Flag bit 15 is kept from what the block held.
void resetCommonBlock(u8* common);
// A station word before the center sends one (minigame payout value 90).
void initStationWord(u8* word);
// A station block's initial values: every field 0 and both JP rights empty.
// Byte 0, the station the game flow wrote, is kept.
void resetStationBlock(u8* block);

// Code tables of the station setting word.
u32 betStepFromCode(u32 code);
u32 gaugeLimitFromCode(u32 code);
u32 timerFromCode(u32 code);
// And back: stake 5, 10, 20, 50 as 0-3 (any other as 10); cap 5000, 10000 ...
// 100000, 500000 as 0-11 (any other as 500000); time 10, 20, 30 as 0-2 (any
// other as 20).
u32 encodeStakeCode(u32 step);
u32 encodeCapCode(u32 limit);
u32 encodeTimeCode(u32 timer);

// Decodes bytes 0-39 and 232-235 of a tag-8 message into the settings block.
// A message shorter than 236 bytes is refused and changes nothing. The DIP
// value and the station numbers are not touched.
bool decodeInitialSettings(u8* settings, const u8* message, u32 size);

// Builds a tag-8 message from a settings block and the two seat records
// (96 bytes each; null gives zeros), as the center sends it. Values that no
// code stands for take the nearest code the table has (bet step 10, timer
// 20, gauge limit 500000). Both seats' medal batch codes are none.
void encodeInitialSettings(u8* message, const u8* settings, const u8* seatRecordEven, const u8* seatRecordOdd);

}  // namespace qelLink
