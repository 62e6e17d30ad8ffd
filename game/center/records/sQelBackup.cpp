/*
 * Turns the center record into the data area of a backup bank and back. One templated walk names
 * the offset and bit field of each row; run with a Writer it fills the bytes, run with a Reader it
 * fills the record, so both directions share one description, and a Layout value supplies the
 * differences between layouts. A save packs the newest layout into the current bank, seals it and
 * remembers the batch numbers for that bank; a restore picks the reader by the version word of the
 * bank chosen at start-up and then checks the credits against the counters. The getStored
 * functions answer from the newest durable bank, not from the live record. Failures of the store
 * or its data become error rows through raiseFault.
 */
#include "game/center/records/sQelBackup.h"

#include <string.h>

#include <algorithm>

#include "engine/core/VxCrc.h"
#include "game/center/records/QelBackupLayout.h"
#include "game/center/records/QelCenterCodes.h"
#include "game/center/records/cQelCenterRecord.h"
#include "game/center/records/cQelRecordErrors.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/cQelSatelliteErrorData.h"
#include "platform/backup/BackupLog.h"

VX_DTI_DEFINE(sQelBackup, sBackup, 0);

sQelBackup* sQelBackup::sInstance = nullptr;

// The bank geometry is declared both in sBackup and in qelBackupLayout; a change to just one of
// them stops the build here instead of shifting data in stored banks.
static_assert(sBackup::kBankCount == qelBackupLayout::kBanks && sBackup::kBankSize == qelBackupLayout::kBankSize &&
              sBackup::kCounterOffset == qelBackupLayout::kCounterOffset &&
              sBackup::kStampOffset == qelBackupLayout::kStampOffset &&
              sBackup::kDataOffset == qelBackupLayout::kDataOffset &&
              sBackup::kCrcOffset == qelBackupLayout::kCrcOffset);

using namespace QelCenterCodes;

namespace {

// Where the layouts differ. The three older ones share the first block:
// the 16-bit ten-day values stored whole (180 bytes more), X and Y stored
// whole without Z and W (144 bytes more from there on).
struct Layout {
    // Selects the shifts of mid() and tail(), the 16-bit ten-day values and the plain X and Y rows
    // of the attendants.
    bool mOld = false;
    // When false, bit 10 of the station words is not read and the field keeps what the record's
    // reset gave it.
    bool mStationFlagC = true;
    bool mLastAttendant = true;
    // The settings rows.
    u32 mStationVolumes = 7152, mCenterVolumes = 7146, mPayoutRate = 7176, mPayoutBytes = 7182;
    u32 mSystemWord = 7188, mMaxBetByte = 7190, mExchange = 7191, mBonusWord = 7192;
    u32 mClosingWord = 7194, mStationWords = 7196, mBetTimeWord = 7208;
    // Added to the rows from mStationTable on.
    u32 mTableShift = 0;

    // 180 ten-day values take one byte more each in the older layouts, so the row after them moves
    // from 1576 to 1756.
    constexpr u32 mid(u32 offset) const { return offset + (mOld ? 180 : 0); }
    // From here on the shift is 144: the older X and Y rows end at 6872 + 36 = 6908, which is
    // tail(6764).
    constexpr u32 tail(u32 offset) const { return offset + (mOld ? 144 : 0); }
    constexpr u32 table(u32 offset) const { return offset + mTableShift; }
    // The end of the rows: the inspection value is the last.
    constexpr u32 end() const { return table(7984) + 4; }
};

// Moves each settings offset by the same 144 as tail(), since the older layouts 0923 and 0406 keep
// these rows in the order of the newest one.
constexpr Layout makeOld(bool stationFlagC) {
    Layout l;
    l.mOld = true;
    l.mStationFlagC = stationFlagC;
    l.mStationVolumes += 144, l.mCenterVolumes += 144, l.mPayoutRate += 144, l.mPayoutBytes += 144;
    l.mSystemWord += 144, l.mMaxBetByte += 144, l.mExchange += 144, l.mBonusWord += 144;
    l.mClosingWord += 144, l.mStationWords += 144, l.mBetTimeWord += 144;
    l.mTableShift = 144;
    return l;
}

// Here the settings rows stand in another order (station volumes before center volumes, station
// words before the closing word), so their offsets are given outright and not as a shift. The
// tables begin four bytes earlier than in the other older layouts, hence 140.
constexpr Layout make0329() {
    Layout l = makeOld(false);
    l.mLastAttendant = false;
    l.mStationVolumes = 7284, l.mCenterVolumes = 7308, l.mPayoutRate = 7314, l.mPayoutBytes = 7320;
    l.mSystemWord = 7326, l.mMaxBetByte = 7328, l.mExchange = 7329, l.mBonusWord = 7330;
    l.mStationWords = 7332, l.mClosingWord = 7344, l.mBetTimeWord = 7348;
    l.mTableShift = 140;
    return l;
}

// This is the layout packRecord writes; the three below serve for reading.
constexpr Layout kRows170116{};
constexpr Layout kRows0923 = makeOld(true);
constexpr Layout kRows0406 = makeOld(false);
constexpr Layout kRows0329 = make0329();

constexpr u32 kTenDayWords = 3 * 6 * 10;
// The rows end at 7988; the rest of the data area is not written.
static_assert(kRows170116.end() == 7988);
// Keeps the readers inside the data area: the longest older layout ends at 7988 + 144 = 8132 of
// 8168 bytes.
static_assert(kRows0923.end() <= sBackup::kDataSize && kRows0406.end() <= sBackup::kDataSize &&
              kRows0329.end() <= sBackup::kDataSize);
// Pins the start of the tables: 7212 + 140 and 7212 + 144. The next check ties it to the bet time
// word of 0329, which takes bytes 7348-7351 right before them.
static_assert(kRows0329.table(7212) == 7352 && kRows0923.table(7212) == 7356);
static_assert(kRows0329.mBetTimeWord + 4 == kRows0329.table(7212));

// The 180 low bytes run from here to 1576, where the ten-day games begin.
constexpr u32 kLowBytesOffset = 1396;

constexpr u32 kBatchStations = 6;
// The medal batch code of a station: bits 11-15 of its station word, which
// the station word's fields leave free.
constexpr u32 kBatchCodeShift = 11;
static_assert(sQelBackup::kBatchCodeOffset == kRows170116.mStationWords);
// The coin batch code of a station: bits 16-20 of its today's ten-day games
// word, a 16-bit value stored widened.
constexpr u32 kCoinCodeShift = 16;
// Bytes from one station's first day to the next station's: each day takes a four-byte word, and
// the code sits in the word of day 0.
constexpr u32 kCoinCodeStride = 4 * cQelCenterRecord::kDays;
static_assert(sQelBackup::kCoinCodeOffset == qelBackupLayout::kTenDayGames &&
              kCoinCodeShift == qelBackupLayout::kCoinBatchShift &&
              sQelBackup::kBatchCodeOffset == qelBackupLayout::kStationWords &&
              kBatchCodeShift == qelBackupLayout::kMedalBatchShift);

// ---- Little-endian access ----

inline u32 load(const u8* p, u32 bytes) {
    // Each byte is widened to u32 before the shift, so a top byte of 0x80 or more does not run
    // into a sign bit. The bytes 34 12 give 0x1234.
    u32 v = 0;
    for (u32 i = 0; i < bytes; ++i) v |= static_cast<u32>(p[i]) << (8 * i);
    return v;
}

// Bits above the given byte count are dropped without notice, so a caller with a narrower field
// must cut or clamp first.
inline void save(u8* p, u32 bytes, u32 v) {
    for (u32 i = 0; i < bytes; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

// A packed word of 1, 2 or 4 bytes.
struct Word {
    u32 mOffset;
    u32 mBytes;
    u32 mValue;
};

// A 32-bit value shifted by 32 is undefined, so the full width is a case of its own; the center
// pocket stamp uses it. mask(10) is 0x3FF.
constexpr u32 mask(u32 bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

// The two directions of one walk over the rows. Each primitive moves one
// row or one field of a packed word; `get` gives the stored form of a field
// (writing), `set` takes it back (reading).
class Writer {
public:
    explicit Writer(u8* data) : mpData(data) {}
    static constexpr bool kReading = false;

    // The stored size is sizeof(T) and the value passes through a u32, so T may have at most four
    // bytes. Changing the type of a record field therefore changes the stored row.
    template <class T>
    void copy(u32 offset, T* values, u32 count) {
        for (u32 i = 0; i < count; ++i) save(mpData + offset + i * sizeof(T), sizeof(T), static_cast<u32>(values[i]));
    }
    void times(u32 offset, s64* values, u32 count) {
        for (u32 i = 0; i < count; ++i) save(mpData + offset + 4 * i, 4, toTime32(values[i]));
    }
    template <class T>
    void lowBytes(u32 offset, T* values, u32 count) {
        for (u32 i = 0; i < count; ++i) mpData[offset + i] = static_cast<u8>(values[i]);
    }
    // The upper two bytes of each word become 0 here; packCoinBatches later puts its code into
    // some of them, so it has to run after the walk.
    void widened(u32 offset, u16* values, u32 count) {
        for (u32 i = 0; i < count; ++i) save(mpData + offset + 4 * i, 4, values[i]);
    }
    // The word starts from 0, not from what the bank holds, so bits that no field names are stored
    // as 0.
    Word begin(u32 offset, u32 bytes) { return Word{offset, bytes, 0}; }
    // The mask keeps an oversized value out of the neighbouring fields. `set` is ignored, which
    // leaves the record untouched while writing.
    template <class Get, class Set>
    void bits(Word& w, u32 shift, u32 width, Get get, Set) {
        w.mValue |= (static_cast<u32>(get()) & mask(width)) << shift;
    }
    void end(const Word& w) { save(mpData + w.mOffset, w.mBytes, w.mValue); }

private:
    u8* mpData;
};

class Reader {
public:
    explicit Reader(const u8* data) : mpData(data) {}
    static constexpr bool kReading = true;

    template <class T>
    void copy(u32 offset, T* values, u32 count) {
        for (u32 i = 0; i < count; ++i) values[i] = static_cast<T>(load(mpData + offset + i * sizeof(T), sizeof(T)));
    }
    void times(u32 offset, s64* values, u32 count) {
        for (u32 i = 0; i < count; ++i) values[i] = fromTime32(load(mpData + offset + 4 * i, 4));
    }
    // The upper part of each value becomes 0, since one byte is all that was stored.
    template <class T>
    void lowBytes(u32 offset, T* values, u32 count) {
        for (u32 i = 0; i < count; ++i) values[i] = static_cast<T>(mpData[offset + i]);
    }
    // The cast to u16 drops bits 16 and up, which keeps a coin batch code out of the games count:
    // a stored 0x00030005 reads as 5.
    void widened(u32 offset, u16* values, u32 count) {
        for (u32 i = 0; i < count; ++i) values[i] = static_cast<u16>(load(mpData + offset + 4 * i, 4));
    }
    // The whole word is loaded once here, and bits() then takes the fields out of that copy.
    Word begin(u32 offset, u32 bytes) { return Word{offset, bytes, load(mpData + offset, bytes)}; }
    template <class Get, class Set>
    void bits(Word& w, u32 shift, u32 width, Get, Set set) {
        set((w.mValue >> shift) & mask(width));
    }
    // There is nothing to put back when reading; it exists so that the shared walk can call it for
    // either direction.
    void end(const Word&) {}

private:
    const u8* mpData;
};

// Shorthands for the usual kinds of field.
template <class Io, class T>
void flag(Io& io, Word& w, u32 shift, T& value) {
    // Flags are normalised: a field holding 5 is stored as 1 and comes back as 1.
    io.bits(
        w, shift, 1, [&] { return value != 0 ? 1u : 0u; }, [&](u32 v) { value = static_cast<T>(v); });
}

// For fields where the low bits are the value. The Reader gives back a number that was never
// sign-extended, so a negative value needs handling of its own, as the jackpot station has.
template <class Io, class T>
void cut(Io& io, Word& w, u32 shift, u32 width, T& value) {
    io.bits(
        w, shift, width, [&] { return cutBits(value, width); }, [&](u32 v) { value = static_cast<T>(v); });
}

// For amounts: too large a value is held at the field's maximum, so it stays large instead of
// wrapping to a small one.
template <class Io, class T>
void clamp(Io& io, Word& w, u32 shift, u32 width, T& value) {
    io.bits(
        w, shift, width, [&] { return clampBits(value, width); }, [&](u32 v) { value = static_cast<T>(v); });
}

// The system flag comes in separately because it belongs to the record and not to the settings,
// yet shares the system word with them.
template <class Io>
void walkSettings(Io& io, cQelCenterSettings& s, u8& systemFlag, const Layout& l) {
    // Fields of the settings are packed: they are reached through the
    // struct, never bound to references.
    for (u32 k = 0; k < 3; ++k) {
        // Nine volumes go into three words, three to a word at bits 0, 4 and 8; bits 12-15 stay 0.
        Word w = io.begin(l.mCenterVolumes + 2 * k, 2);
        for (u32 n = 0; n < 3; ++n) {
            u8& v = s.mCenterVolumes[3 * k + n];
            cut(io, w, 4 * n, 4, v);
        }
        io.end(w);
    }
    // The array is indexed by volume first and station second, while the bank keeps the eight
    // volumes of one station together in a word.
    for (u32 st = 0; st < 6; ++st) {
        Word w = io.begin(l.mStationVolumes + 4 * st, 4);
        for (u32 n = 0; n < 8; ++n) cut(io, w, 4 * n, 4, s.mStationVolumes[n][st]);
        io.end(w);
    }
    io.copy(l.mPayoutRate, s.mPayoutRate, 6);
    for (u32 st = 0; st < 6; ++st) {
        Word w = io.begin(l.mPayoutBytes + st, 1);
        // The period is kept in whole thousands: 5000 is stored as 5, while 5500 also gives 5 and
        // comes back as 5000. The largest, 15 * 1000, still fits the u16.
        io.bits(
            w, 0, 4, [&] { return cutBits(s.mPayoutPeriod[st] / 1000, 4); },
            [&](u32 v) { s.mPayoutPeriod[st] = static_cast<u16>(v * 1000); });
        flag(io, w, 4, s.mPayoutFlagA[st]);
        cut(io, w, 5, 2, s.mPayoutTendency[st]);
        flag(io, w, 7, s.mPayoutBalance[st]);
        io.end(w);
    }
    {
        Word w = io.begin(l.mSystemWord, 2);
        flag(io, w, 0, s.mEcoMode);
        // A code is stored and not the amount itself, as three bits hold just 0-7. When reading,
        // decode may be handed any of these eight codes.
        io.bits(
            w, 1, 3, [&] { return encode(kMaxCredits, s.mMaxCredits); },
            [&](u32 v) { s.mMaxCredits = decode(kMaxCredits, v); });
        flag(io, w, 4, s.mPayoutAttendant);
        io.bits(
            w, 5, 2, [&] { return encode(kMaxPayout, s.mMaxPayout); },
            [&](u32 v) { s.mMaxPayout = decode(kMaxPayout, v); });
        flag(io, w, 7, s.mPayoutInterrupt);
        for (u32 n = 0; n < 3; ++n) flag(io, w, 8 + n, s.mGameFlags3[n]);
        // Bits 11-14 between the game flags and this one belong to no field and are written as 0.
        flag(io, w, 15, systemFlag);
        io.end(w);
    }
    {
        Word w = io.begin(l.mMaxBetByte, 1);
        io.bits(
            w, 0, 4, [&] { return encodeMaxBet(s.mMaxBet); },
            [&](u32 v) { s.mMaxBet = static_cast<u16>(decodeMaxBet(v)); });
        flag(io, w, 4, s.mWeekdayBetTimeOn);
        flag(io, w, 5, s.mGameFlagA);
        flag(io, w, 6, s.mGameFlagC);
        io.end(w);
    }
    io.copy(l.mExchange, &s.mExchangeCredits, 1);
    {
        // The word is full: 1 + 4 + 11 bits. The bonus credits therefore have room for values up
        // to 2047.
        Word w = io.begin(l.mBonusWord, 2);
        flag(io, w, 0, s.mBonusEnabled);
        cut(io, w, 1, 4, s.mBonusMedals);
        io.bits(
            w, 5, 11, [&] { return cutBits(s.mBonusCredits, 11); },
            [&](u32 v) { s.mBonusCredits = static_cast<u16>(v); });
        io.end(w);
    }
    {
        // The fields take bits 0-11; the closing time is kept as codes for hour and minute.
        Word w = io.begin(l.mClosingWord, 2);
        flag(io, w, 0, s.mClosingAnnounce);
        io.bits(
            w, 1, 2, [&] { return encode(kClosingLead, s.mClosingLead); },
            [&](u32 v) { s.mClosingLead = static_cast<u8>(decode(kClosingLead, v)); });
        io.bits(
            w, 3, 5, [&] { return encode(kClosingHour, s.mClosingHour); },
            [&](u32 v) { s.mClosingHour = static_cast<u8>(decode(kClosingHour, v)); });
        io.bits(
            w, 8, 4, [&] { return encodeClosingMinute(s.mClosingMinute); },
            [&](u32 v) { s.mClosingMinute = static_cast<u8>(decodeClosingMinute(v)); });
        io.end(w);
    }
    // The fields end at bit 10. The walk thereby clears bits 11-15, which packMedalBatches fills
    // afterwards.
    for (u32 st = 0; st < 6; ++st) {
        Word w = io.begin(l.mStationWords + 2 * st, 2);
        flag(io, w, 0, s.mStationFlagA[st]);
        io.bits(
            w, 1, 2, [&] { return encode(kStationValueA, s.mStationValueA[st]); },
            [&](u32 v) { s.mStationValueA[st] = static_cast<u16>(decode(kStationValueA, v)); });
        flag(io, w, 3, s.mStationFlagB[st]);
        io.bits(
            w, 4, 4, [&] { return encode(kStationValueC, s.mStationValueC[st]); },
            [&](u32 v) { s.mStationValueC[st] = decode(kStationValueC, v); });
        io.bits(
            w, 8, 2, [&] { return encode(kStationValueB, s.mStationValueB[st]); },
            [&](u32 v) { s.mStationValueB[st] = static_cast<u16>(decode(kStationValueB, v)); });
        if (l.mStationFlagC) cut(io, w, 10, 1, s.mStationFlagC[st]);
        io.end(w);
    }
    {
        // Eight codes of four bits: the general setting in bits 0-3, then one per weekday, the
        // last (d = 6) in bits 28-31.
        Word w = io.begin(l.mBetTimeWord, 4);
        io.bits(
            w, 0, 4, [&] { return encode(kBetTime, s.mBetTimeSetting); },
            [&](u32 v) { s.mBetTimeSetting = static_cast<u8>(decode(kBetTime, v)); });
        for (u32 d = 0; d < 7; ++d)
            io.bits(
                w, 4 + 4 * d, 4, [&] { return encode(kBetTime, s.mWeekdayBetTimes[d]); },
                [&](u32 v) { s.mWeekdayBetTimes[d] = static_cast<u8>(decode(kBetTime, v)); });
        io.end(w);
    }
}

// The backup rows of the income rows and the ten-day income.
template <class Io>
void walkIncome(Io& io, cQelCenterRecord& r, const Layout& l) {
    // Stamp 1 would lie between this row and the next, at offset 4. It is left out because that
    // place holds the time of the save, which packRecord writes and readWith reads on their own.
    io.times(0, &r.mStamps[0], 1);
    io.times(8, &r.mStamps[2], 17);
    io.copy(qelBackupLayout::kIncomeTotals, &r.mIncomeTotalA[0][0], 24);
    io.copy(qelBackupLayout::kCoinTotals, &r.mIncomeTotalB[0][0], 18);
    io.copy(208, &r.mIncomeMixed[0][0], 30);
    io.copy(328, &r.mIncomePayoutB[0][0], 18);
    io.copy(364, &r.mIncomePayoutC[0][0], 12);
    io.copy(412, &r.mIncomePayoutD[0][0], 12);
    io.copy(436, &r.mTenDayIncome[0][0][0], 240);
    if (l.mOld)
        io.copy(kLowBytesOffset, &r.mTenDayIncomeWord[0][0][0], kTenDayWords);
    else
        io.lowBytes(kLowBytesOffset, &r.mTenDayIncomeWord[0][0][0], kTenDayWords);
    // In the older layouts the row before this one takes 360 bytes instead of 180, so it starts at
    // 1756 there.
    io.widened(l.mid(1576), &r.mTenDayGames[0][0], 60);
}

// The backup rows of the error logs of the center and the stations.
template <class Io>
void walkErrors(Io& io, cQelCenterRecord& r, const Layout& l) {
    // The rows lie end to end: the 40 codes at 1816 have 80 bytes, two each, before the times at
    // 1896. A row that grew would run into the next one.
    io.copy(l.mid(1816), r.mCenterErrorCodes, 40);
    io.times(l.mid(1896), r.mCenterErrorTimes, 40);
    io.copy(l.mid(2056), &r.mStationErrorCodes[0][0], 240);
    io.times(l.mid(2536), &r.mStationErrorTimes[0][0], 240);
    io.copy(l.mid(3496), &r.mStationErrorSequence[0][0], 240);
    io.copy(l.mid(3736), r.mCenterErrorSequence, 40);
}

// The backup rows of the medal rentals.
template <class Io>
void walkRentals(Io& io, cQelCenterRecord& r, const Layout& l) {
    io.times(l.mid(3776), &r.mRentalTime[0][0], 60);
    for (u32 i = 0; i < 60; ++i) {
        // The word is full with 3 + 10 + 3 bits. A = 2, B = 500 and C = 1 give 2 + 500 * 8 + 8192
        // = 12194; a B above 1023 is held at 1023.
        Word w = io.begin(l.mid(4016) + 2 * i, 2);
        cut(io, w, 0, 3, (&r.mRentalA[0][0])[i]);
        clamp(io, w, 3, 10, (&r.mRentalB[0][0])[i]);
        clamp(io, w, 13, 3, (&r.mRentalC[0][0])[i]);
        io.end(w);
    }
    io.copy(l.mid(4136), &r.mRentalSequence[0][0], 60);
}

// The backup rows of the credit operations.
template <class Io>
void walkCredits(Io& io, cQelCenterRecord& r, const Layout& l) {
    io.times(l.mid(4196), &r.mCreditTime[0][0], 60);
    for (u32 i = 0; i < 60; ++i) {
        s32& operation = (&r.mCreditOperation[0][0])[i];
        s32& before = (&r.mCreditBefore[0][0])[i];
        s32& after = (&r.mCreditAfter[0][0])[i];
        // Credits before is split over both words: low 16 bits in the first,
        // bits 16-23 in the second.
        u32 stored = 0;
        // Before = 70000 (0x11170) stores 0x1170 in the upper half of this word and 0x01 in the
        // second word. The first word must be walked first, since the second joins its byte to the
        // `stored` part read here.
        Word first = io.begin(l.mid(4436) + 8 * i, 4);
        cut(io, first, 0, 16, operation);
        io.bits(
            first, 16, 16, [&] { return clampBits(before, 24); }, [&](u32 v) { stored = v; });
        io.end(first);
        Word second = io.begin(l.mid(4440) + 8 * i, 4);
        // The value is clamped to 24 bits before it is split, as in the first word; both halves
        // have to come from the same clamped number or the joined value would be wrong.
        io.bits(
            second, 0, 8, [&] { return clampBits(before, 24) >> 16; },
            [&](u32 v) { before = static_cast<s32>(stored | (v << 16)); });
        clamp(io, second, 8, 24, after);
        io.end(second);
    }
    io.copy(l.mid(4916), &r.mCreditSequence[0][0], 60);
}

// The backup rows of the last games, the jackpots and the first attendant rows.
template <class Io>
void walkGamesAndJackpots(Io& io, cQelCenterRecord& r, const Layout& l) {
    io.times(l.mid(4976), &r.mLastGameTime[0][0], 60);
    io.copy(l.mid(5216), &r.mLastGameData[0][0][0], 1200);
    io.copy(l.mid(6416), &r.mLastGameSequence[0][0], 60);

    io.times(l.mid(6476), r.mJackpotTime, 10);
    for (u32 i = 0; i < 10; ++i) {
        // Station and rank are -1 for none: stored as 7, restored as -1.
        auto id = [](s32 value) { return cutBits(value, 3); };
        // Because 7 stands for none, a real station or rank must be 0-6 to survive a save.
        auto unid = [](u32 v) { return v == 7 ? -1 : static_cast<s32>(v); };
        Word first = io.begin(l.mid(6516) + 8 * i, 4);
        io.bits(
            first, 0, 3, [&] { return id(r.mJackpotStation[i]); }, [&](u32 v) { r.mJackpotStation[i] = unid(v); });
        io.bits(
            first, 3, 3, [&] { return id(r.mJackpotRank[i]); }, [&](u32 v) { r.mJackpotRank[i] = unid(v); });
        cut(io, first, 6, 1, r.mJackpotFlag[i]);
        // Held at 1048575, the most that 20 bits can take; together with the fields around it the
        // word is full.
        clamp(io, first, 7, 20, r.mJackpotWinValue[i]);
        cut(io, first, 27, 5, r.mJackpotByteA[i]);
        io.end(first);
        Word second = io.begin(l.mid(6520) + 8 * i, 4);
        cut(io, second, 0, 2, r.mJackpotByteB[i]);
        cut(io, second, 2, 20, r.mJackpotValue[i]);
        io.end(second);
    }
    io.copy(l.mid(6596), r.mJackpotSequence, 10);
    io.copy(l.mid(6606), &r.mPayoutByte, 1);
    io.copy(l.mid(6607), &r.mSetupByte, 1);
    // Six credits followed by six amounts waiting for the hopper. getStoredSeat and
    // getStoredPayoutPending read this row straight out of the bank, so its place and order must
    // match theirs.
    io.copy(l.mid(qelBackupLayout::kAttendantCredits), r.mAttendantA, 12);
}

// The backup rows of the attendant rows.
template <class Io>
void walkAttendants(Io& io, cQelCenterRecord& r, const Layout& l) {
    // The older layouts hold X and Y as full 16-bit values and have no Z or W; those two keep what
    // the reset gave them.
    if (l.mOld) {
        io.copy(6836, r.mAttendantX, 18);
        io.copy(6872, r.mAttendantY, 18);
    } else {
        for (u32 j = 0; j < 18; ++j) {
            u32 x = 0, y = 0, z = 0;
            // The low bytes of X, Y and Z lie in rows of their own and one shared byte takes the
            // rest: X in bits 0-1, Y in bits 2-5, Z in bits 6-7. X = 700, Y = 3000 and Z = 1023
            // store 0xBC, 0xB8 and 0xFF, with 2 + 11 * 4 + 3 * 64 = 0xEE as the shared byte.
            Word lx = io.begin(6656 + j, 1), ly = io.begin(6674 + j, 1), lz = io.begin(6692 + j, 1);
            Word high = io.begin(6710 + j, 1);
            // Counters: held at their field's maximum rather than wrapped.
            const u32 cx = clampBits(r.mAttendantX[j], 10), cy = clampBits(r.mAttendantY[j], 12),
                      cz = clampBits(r.mAttendantZ[j], 10);
            // The low bytes must be read before the shared one: they are assigned, while the high
            // bits are joined on with an OR and would otherwise be overwritten.
            io.bits(
                lx, 0, 8, [&] { return cx; }, [&](u32 v) { x = v; });
            io.bits(
                ly, 0, 8, [&] { return cy; }, [&](u32 v) { y = v; });
            io.bits(
                lz, 0, 8, [&] { return cz; }, [&](u32 v) { z = v; });
            io.bits(
                high, 0, 2, [&] { return cx >> 8; }, [&](u32 v) { x |= v << 8; });
            io.bits(
                high, 2, 4, [&] { return cy >> 8; }, [&](u32 v) { y |= v << 8; });
            io.bits(
                high, 6, 2, [&] { return cz >> 8; }, [&](u32 v) { z |= v << 8; });
            io.end(lx), io.end(ly), io.end(lz), io.end(high);
            // While writing, x, y and z stay 0, as the Writer never calls `set`. Without this test
            // a save would wipe the counters of the live record, which packRecord receives as
            // const.
            if (Io::kReading) {
                r.mAttendantX[j] = static_cast<u16>(x);
                r.mAttendantY[j] = static_cast<u16>(y);
                r.mAttendantZ[j] = static_cast<u16>(z);
            }
        }
        io.copy(6728, r.mAttendantW, 18);
    }
    io.copy(l.tail(6764), r.mAttendantC, 6);
    io.copy(l.tail(6788), r.mAttendantB, 48);
    io.copy(l.tail(6980), r.mAttendantSecondBytes, 6);
    io.copy(l.tail(6986), r.mIncomeRate, 6);
    io.copy(l.tail(6992), r.mAttendantD, 12);
    io.copy(l.tail(7040), r.mAttendantSecondWords, 6);
    io.copy(l.tail(7052), r.mAttendantAfterC, 6);
    io.copy(l.tail(7058), r.mAttendantAfterD, 6);
    io.copy(l.tail(7064), r.mAttendantFirstBytes, 6);
    for (u32 set = 0; set < 2; ++set) {
        // Bits 0-5 are the six switches of the set and bit 7 its mode; bit 6 stays 0.
        Word w = io.begin(l.tail(7070) + set, 1);
        for (u32 i = 0; i < 6; ++i) flag(io, w, i, r.mStationSwitches[6 * set + i]);
        // One bit tells mode 2 from everything else, so a mode of 1 would come back as 0.
        io.bits(
            w, 7, 1, [&] { return r.mStationModes[set] == 2 ? 1u : 0u; },
            [&](u32 v) { r.mStationModes[set] = v ? 2 : 0; });
        io.end(w);
    }
    io.copy(l.tail(7072), r.mAttendantE, 24);
    io.copy(l.tail(7120), r.mAttendantFirstWords, 6);
    for (u32 i = 0; i < 6; ++i) {
        Word w = io.begin(l.tail(7132) + i, 1);
        cut(io, w, 0, 4, r.mAttendantNibbleA[i]);
        cut(io, w, 4, 4, r.mAttendantNibbleB[i]);
        io.end(w);
    }
    {
        // The byte of the second set of flags lies before that of the first.
        Word second = io.begin(l.tail(7138), 1), first = io.begin(l.tail(7139), 1);
        for (u32 i = 0; i < 6; ++i) {
            flag(io, second, i, r.mAttendantFlagsSecond[i]);
            flag(io, first, i, r.mAttendantFlagsFirst[i]);
        }
        io.end(second), io.end(first);
    }
    // In 0329 these bytes do not exist: tail(7140) is 7284, where its station volumes begin, and
    // reading on would take volumes for attendant bytes.
    if (l.mLastAttendant) io.copy(l.tail(7140), r.mAttendantLastBytes, 6);
}

// The backup rows of the station and pocket tables and the event log.
template <class Io>
void walkTables(Io& io, cQelCenterRecord& r, const Layout& l) {
    io.copy(l.table(7212), &r.mStationTotals[0][0], 12);
    io.copy(l.table(7260), &r.mStationTable[0][0], 72);
    for (u32 i = 0; i < 18; ++i) {
        // Two table values share a byte, the even index in the low half: entries 0 and 1 lie in
        // the first byte, 34 and 35 in the last.
        Word w = io.begin(l.table(7548) + i, 1);
        cut(io, w, 0, 4, r.mPatternTable[2 * i]);
        cut(io, w, 4, 4, r.mPatternTable[2 * i + 1]);
        io.end(w);
    }
    io.copy(l.table(7566), &r.mJackpotWinCount, 1);
    io.copy(l.table(7568), r.mJackpotWin, 2);
    io.copy(l.table(7576), r.mLotPocketCounts, 21);
    io.copy(l.table(7660), r.mAllGamesBall, 18);
    {
        // Unlike the rows moved by times(), the low 32 bits are stored as they are and read back
        // unsigned, so stamps from 0 to 4294967295 survive.
        Word w = io.begin(l.table(7732), 4);
        io.bits(
            w, 0, 32, [&] { return static_cast<u32>(static_cast<u64>(r.mCenterPocketStamp)); },
            [&](u32 v) { r.mCenterPocketStamp = static_cast<s64>(v); });
        io.end(w);
    }
    io.copy(l.table(7736), r.mCenterPocketCounts, 2);
    io.copy(l.table(7744), &r.mBetGamesBall[0][0], 180);
    io.times(l.table(7924), r.mEventTime, 10);
    io.lowBytes(l.table(7964), r.mEventCode, 10);
    io.copy(l.table(7974), r.mEventSequence, 10);
    io.copy(l.table(7984), &r.mInspectionValue, 1);
}

// Every row of a layout but offset 4 (the time of the save) and the
// ten-day high bytes.
template <class Io>
void walk(Io& io, cQelCenterRecord& r, const Layout& l) {
    // Each part names its offsets itself, so the order of these calls does not decide where a row
    // lies. A row added to a part has to be placed for the older layouts too.
    walkIncome(io, r, l);
    walkErrors(io, r, l);
    walkRentals(io, r, l);
    walkCredits(io, r, l);
    walkGamesAndJackpots(io, r, l);
    walkAttendants(io, r, l);
    walkSettings(io, r.mSettings, r.mSystemFlag, l);
    walkTables(io, r, l);
}

// The reset comes first so that fields a layout does not hold have their defaults and not
// leftovers. copySettings runs last, once the restored settings are in the record.
void readWith(cQelCenterRecord& record, const u8* data, const Layout& layout, s64 now) {
    record.reset(now);
    Reader reader(data);
    walk(reader, record, layout);
    record.mStamps[1] = fromTime32(load(data + 4, 4));
    record.copySettings();
}

}  // namespace

sQelBackup::sQelBackup() {
    setVersion(parseVersion(kLayout));
    sInstance = this;
}

// The pointer is cleared just when it still names this object, so a newer instance that has taken
// it over stays registered.
sQelBackup::~sQelBackup() {
    if (sInstance == this) sInstance = nullptr;
}

// The base version is not called either, so this class adds no properties to the list.
void sQelBackup::registerProperties(VxPropertyList*) {}

// mFaultRow keeps the lowest row raised so far, 0 meaning none: after rows 5 and 3 it holds 3, and
// a later 4 does not replace it. Without a live error list the fault still stands in mFaultRow and
// in the log.
void sQelBackup::raiseFault(u32 row, const char* why) {
    cQelSatelliteErrorData table;
    platform::backupLog("%s: error %u %s; the stations take no medals", why, table.getErrorNumber(row),
                        table.getErrorText(row));
    if (mFaultRow == 0 || row < mFaultRow) mFaultRow = row;
    if (cQelRecordErrors* errors = cQelRecordErrors::getInstance()) errors->raiseError(row);
}

// A fault held for another row is left in mFaultRow; the error list is asked to clear the given
// row in either case.
void sQelBackup::lowerFault(u32 row, const char* why) {
    cQelSatelliteErrorData table;
    platform::backupLog("%s: error %u %s is over; the stations take medals again", why, table.getErrorNumber(row),
                        table.getErrorText(row));
    if (mFaultRow == row) mFaultRow = 0;
    if (cQelRecordErrors* errors = cQelRecordErrors::getInstance()) errors->clearPlainError(row);
}

void sQelBackup::initialize() {
    // The base ignores a second call by itself, but the check after it would raise the store fault
    // again.
    if (isInitialized()) return;
    sBackup::initialize();
    if (!isDeviceReady())
        raiseFault(cQelSatelliteErrorData::kRowBackupStore, "the store cannot be used (no records can be kept)");
}

// Runs inside sBackup::initialize, after the bank choice. A store that could not be opened is left
// to initialize, which raises the fault for it, so that case is not reported as lost data.
void sQelBackup::onLoaded() {
    if (!isDeviceReady()) return;
    u32 used = 0;
    // A version word of 0 marks a bank never written. Counting the others tells a store whose
    // banks cannot be used, which is a fault, from an empty one, which is just logged.
    for (u32 b = 0; b < kBankCount; ++b) used += load(bankAt(static_cast<s32>(b)), 4) != 0 ? 1u : 0u;
    if (isLoaded()) return;
    if (used != 0)
        raiseFault(cQelSatelliteErrorData::kRowBackupData,
                   "every bank of the store is damaged: the records were lost and start from their defaults");
    else
        platform::backupLog("the store holds no records: a new store, or one that was emptied");
}

// The most a station can plausibly hold: half the credit limit on top of what its counters show as
// paid in or won. With a limit of 1000, 200 medals in, 300 won, and 10 coins worth at most 50
// each, the bound is 500 + 200 + 300 + 500 = 1500. The sum is made in 64 bits so that large
// counters do not wrap. The station number is not checked and must be below 6.
u64 sQelBackup::getCreditBound(const cQelCenterRecord& record, u32 station) {
    const cQelCenterSettings& settings = record.mSettings;
    const u64 limit = settings.mMaxCredits > 0 ? static_cast<u64>(settings.mMaxCredits) : 0;
    // A coin is worth its medals, or a bulk exchange's medals at most.
    const u64 perCoin = std::max<u64>(settings.mExchangeCredits, settings.mBonusCredits);
    const u64 medalsIn = record.mIncomeTotalA[0][station];
    const u64 won = record.mIncomeTotalA[3][station];
    const u64 coins = record.mIncomeTotalB[0][station];
    return limit / 2 + medalsIn + won + coins * perCoin;
}

// Credit and waiting medals are judged together, against both the credit limit and getCreditBound.
// With a limit of 1000, a credit of 900 with 200 waiting is refused even if the counters would
// allow 1500. Returns the number of stations refused.
u32 sQelBackup::refuseUnbelievableCredits(cQelCenterRecord& record) {
    u32 refused = 0;
    const s64 limit = record.mSettings.mMaxCredits;
    for (u32 s = 0; s < kBatchStations; ++s) {
        // The credit and the medals waiting for the hopper.
        u32& credit = record.mAttendantA[s];
        u32& waiting = record.mAttendantA[kBatchStations + s];
        // Two u32 values can add up to more than 32 bits hold; in s64 the sum cannot wrap and slip
        // under the limit.
        const s64 held = static_cast<s64>(credit) + waiting;
        const u64 bound = getCreditBound(record, s);
        if (held <= limit && static_cast<u64>(held) <= bound) continue;
        if (held > limit)
            platform::backupLog("ST%u: the restored credit %u (and %u waiting for the hopper) is above the credit "
                                "limit %d: refused, the station starts from credit 0",
                                s + 1, credit, waiting, record.mSettings.mMaxCredits);
        else
            platform::backupLog("ST%u: the restored credit %u (and %u waiting for the hopper) is above the %llu its "
                                "counters allow (medals in %u, won %u, coins %u): refused, the station starts from "
                                "credit 0",
                                s + 1, credit, waiting, static_cast<unsigned long long>(bound),
                                record.mIncomeTotalA[0][s], record.mIncomeTotalA[3][s],
                                static_cast<u32>(record.mIncomeTotalB[0][s]));
        // Both amounts go, since they were judged as one sum, and the medal batch becomes unknown
        // with them. The coin batch is kept. The messages above print the old values, so they must
        // come first.
        credit = 0;
        waiting = 0;
        record.mMedalBatch[s] = cQelCenterRecord::kBatchUnknown;
        ++refused;
    }
    return refused;
}

// A layout accepted here also needs its branch in restoreRecord; without one its bank would be
// chosen and the record would still be reset.
bool sQelBackup::isKnownVersion(u32 version) const {
    return version == parseVersion(kLayout) || version == parseVersion(kLayout0923) ||
        version == parseVersion(kLayout0406) || version == parseVersion(kLayout0329);
}

void sQelBackup::packRecord(const cQelCenterRecord& record, u8* data, s64 now) {
    // The walk is shared with the readers; the writer only reads the record.
    Writer writer(data);
    walk(writer, const_cast<cQelCenterRecord&>(record), kRows170116);
    // The time of this save goes to the place of stamp 1; the record's own mStamps[1] is neither
    // stored nor changed.
    save(data + 4, 4, toTime32(now));
    // Both calls must follow the walk: it writes the station words and the ten-day games words
    // whole, with zeros where the codes belong.
    packMedalBatches(record, data);
    packCoinBatches(record, data);
}

void sQelBackup::storeRecord(cQelCenterRecord* record) {
    if (!record) return;
    // mStoreFailed makes this fire once per failure and not on each save. A board that never
    // opened is not ready and is reported by initialize instead.
    if (!mStoreFailed && isDeviceReady() && !isDeviceWorking()) {
        mStoreFailed = true;
        raiseFault(cQelSatelliteErrorData::kRowBackupStore, "a write to the store failed (no records can be kept)");
    } else if (mStoreFailed && isDeviceWorking()) {
        // A whole bank went in and was flushed since: the store keeps the
        // records again (the record itself was kept in memory meanwhile).
        mStoreFailed = false;
        lowerFault(cQelSatelliteErrorData::kRowBackupStore, "the store keeps the records again");
    }
    // Needed on each save because the current bank moves on, and before packing: for a bank of
    // another layout it clears the data area, which would erase a record packed earlier.
    setVersion(parseVersion(kLayout));
    packRecord(*record, getData(), getTime());
    // Sealing comes after packing because the CRC covers the data area.
    seal();
    // The batch numbers are kept per bank, so that once this bank is the durable one the getStored
    // functions can tell which numbers went into it, whatever the live record holds by then.
    const s32 bank = getCurrentBank();
    std::copy(record->mMedalBatch, record->mMedalBatch + kBatchStations, mBankBatches[bank]);
    std::copy(record->mCoinBatch, record->mCoinBatch + kBatchStations, mBankCoinBatches[bank]);
    mBankBatchesSet[bank] = true;
}

void sQelBackup::packMedalBatches(const cQelCenterRecord& record, u8* data) {
    for (u32 s = 0; s < kBatchStations; ++s) {
        u8* word = data + kBatchCodeOffset + 2 * s;
        const u32 code = qelLink::encodeBatchCode(record.mMedalBatch[s]);
        // Bits 0-10 are kept and the code replaces the rest: a word of 0x0123 with code 3 becomes
        // 0x0123 + 0x1800 = 0x1923.
        save(word, 2, (load(word, 2) & mask(kBatchCodeShift)) | code << kBatchCodeShift);
    }
}

// No mask is needed: a 16-bit word shifted down by 11 leaves just the five code bits.
void sQelBackup::readMedalBatches(const u8* data, u32* batches) {
    for (u32 s = 0; s < kBatchStations; ++s)
        batches[s] = qelLink::decodeBatchCode(load(data + kBatchCodeOffset + 2 * s, 2) >> kBatchCodeShift);
}

// The lower half, the games count of day 0, is kept as the walk wrote it; the code goes above it.
void sQelBackup::packCoinBatches(const cQelCenterRecord& record, u8* data) {
    for (u32 s = 0; s < kBatchStations; ++s) {
        u8* word = data + kCoinCodeOffset + kCoinCodeStride * s;
        const u32 code = qelLink::encodeBatchCode(record.mCoinBatch[s]);
        save(word, 4, (load(word, 4) & mask(kCoinCodeShift)) | code << kCoinCodeShift);
    }
}

// Valid for the newest layout alone, as the offset is fixed. The shift leaves the whole upper half
// of the word for decodeBatchCode.
void sQelBackup::readCoinBatches(const u8* data, u32* batches) {
    for (u32 s = 0; s < kBatchStations; ++s)
        batches[s] = qelLink::decodeBatchCode(load(data + kCoinCodeOffset + kCoinCodeStride * s, 4) >> kCoinCodeShift);
}

// The coin batch number that is in the memory for good, which may lag behind the live record. With
// no durable bank or a station of 6 or more the answer is kBatchUnknown.
u32 sQelBackup::getStoredCoinBatch(u32 station) const {
    const u8* bank = getDurableBank();
    if (!bank || station >= kBatchStations) return cQelCenterRecord::kBatchUnknown;
    // The bank number comes from its place in the image: a bank 16384 bytes in is number 2.
    const s32 index = static_cast<s32>((bank - getImage()) / kBankSize);
    if (mBankBatchesSet[index]) return mBankCoinBatches[index][station];
    // The older layouts carry no batch codes, so their bits at this place must not be decoded.
    if (load(bank, 4) != parseVersion(kLayout)) return cQelCenterRecord::kBatchUnknown;
    u32 batches[kBatchStations];
    readCoinBatches(bank + kDataOffset, batches);
    return batches[station];
}

u32 sQelBackup::getStoredMedalBatch(u32 station) const {
    const u8* bank = getDurableBank();
    if (!bank || station >= kBatchStations) return cQelCenterRecord::kBatchUnknown;
    // A bank this program sealed: the numbers as the record held them, also
    // those too large for the word. The bank of the start-up: its word.
    const s32 index = static_cast<s32>((bank - getImage()) / kBankSize);
    if (mBankBatchesSet[index]) return mBankBatches[index][station];
    // Reached for a bank not sealed since start-up; one of an older layout has no code in its
    // station words.
    if (load(bank, 4) != parseVersion(kLayout)) return cQelCenterRecord::kBatchUnknown;
    u32 batches[kBatchStations];
    readMedalBatches(bank + kDataOffset, batches);
    return batches[station];
}

// On false, *pending is left as it was. That covers a failed store, even though an earlier durable
// bank may exist, and an older layout, where the row lies elsewhere. The amounts waiting follow
// the six credits, so station 2 is read at 4 * 8 = 32 bytes into the row.
bool sQelBackup::getStoredPayoutPending(u32 station, u32* pending) const {
    const u8* bank = getDurableBank();
    if (!bank || !pending || station >= kBatchStations || mStoreFailed || load(bank, 4) != parseVersion(kLayout))
        return false;
    *pending = load(bank + kDataOffset + qelBackupLayout::kAttendantCredits + 4 * (kBatchStations + station), 4);
    return true;
}

// `credit` is required and `pending` optional. The call to getStoredPayoutPending also does the
// checks on the station, the bank and its layout, so on false neither output is written.
bool sQelBackup::getStoredSeat(u32 station, u32* credit, u32* pending) const {
    u32 waiting = 0;
    if (!credit || !getStoredPayoutPending(station, &waiting)) return false;
    *credit = load(getDurableBank() + kDataOffset + qelBackupLayout::kAttendantCredits + 4 * station, 4);
    if (pending) *pending = waiting;
    return true;
}

// With no bank chosen at start-up, be it an empty store, a damaged one or no initialize yet, the
// record gets its defaults.
void sQelBackup::restoreRecord(cQelCenterRecord* record) {
    if (!record) return;
    const u8* bank = getLoadedBank();
    const u32 version = getLoadedVersion();
    if (!bank)
        record->reset(getTime());
    else if (version == parseVersion(kLayout))
        readLayout170116(record, bank + kDataOffset);
    else if (version == parseVersion(kLayout0923))
        readLayout0923(record, bank + kDataOffset);
    else if (version == parseVersion(kLayout0406))
        readLayout0406(record, bank + kDataOffset);
    else if (version == parseVersion(kLayout0329))
        readLayout0329(record, bank + kDataOffset);
    else
        record->reset(getTime());
    // Runs whichever way the record was filled, and raises one fault however many stations were
    // refused; the log names each of them.
    if (refuseUnbelievableCredits(*record) != 0)
        raiseFault(cQelSatelliteErrorData::kRowBackupData, "the store's records were refused");
}

void sQelBackup::readLayout170116(cQelCenterRecord* record, const u8* data) const {
    readWith(*record, data, kRows170116, getTime());
    // After readWith, whose reset would overwrite the batch numbers. The walk itself does not move
    // them.
    readMedalBatches(data, record->mMedalBatch);
    readCoinBatches(data, record->mCoinBatch);
}

// The older layouts hold no batch numbers, so both arrays keep what the reset gave them. The next
// storeRecord writes the record in the newest layout.
void sQelBackup::readLayout0923(cQelCenterRecord* record, const u8* data) const {
    readWith(*record, data, kRows0923, getTime());
}

void sQelBackup::readLayout0406(cQelCenterRecord* record, const u8* data) const {
    readWith(*record, data, kRows0406, getTime());
}

void sQelBackup::readLayout0329(cQelCenterRecord* record, const u8* data) const {
    readWith(*record, data, kRows0329, getTime());
}
