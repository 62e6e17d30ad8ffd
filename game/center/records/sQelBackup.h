#pragma once
// The center's backup system: the battery-backed memory holding the center
// record. Each frame's save packs the record into the current bank in the
// layout "170116"; start-up restores it from "170116" or from one of the
// older layouts "0923", "0406" and "0329", which are read but never written.
//
// Every row is written and read field by field, little-endian, at fixed
// offsets of the 8,168-byte data area; nothing is copied as a struct.
//
// The rows end at offset 7988: the rest of the data area, the bank's
// reserved header bytes 5-7 and its last word are never written. The three
// 16-bit ten-day arrays are stored by their low bytes.
//
// The stations' medal batch numbers (the last board batch each credit
// includes) go with the credit, inside the CRC: bits 11-15 of each
// station's word at offset 7196 + 2 x station, which its settings leave
// free, hold the number's code (qelLink::encodeBatchCode; 0 when none is
// known, as in every bank an older program wrote).
//
// Their coin batch numbers go the same way: bits 16-20 of the widened
// ten-day games word of each station's today (offset 1576 + 40 x station),
// whose value is 16 bits; a reader takes the value from the low half.
//
// A store that cannot keep the records (none could be opened, or a write
// to it failed) raises the game error "BACKUP MEMORY ERROR" with a line in
// the log: the center then holds its game and every station's selectors
// stay closed, so that no medal is taken that could not be kept. A store
// whose writes failed during the run and that takes a whole bank again
// lowers the error, with a line in the log. Records
// that cannot be believed raise "BACKUP MEMORY DATA ERROR" the same way: a
// store whose banks are all damaged, or a station's restored credit (with
// the medals waiting for its hopper) above the credit limit the same bank
// holds, or above what the station's counters allow (getCreditBound); such
// a credit is not restored (the station starts from 0) and its value goes
// to the log.

#include "game/center/records/sBackup.h"

class cQelCenterRecord;

class sQelBackup : public sBackup {
    VX_DTI_DECLARE(sQelBackup)

public:
    static constexpr const char* kLayout = "170116";
    static constexpr const char* kLayout0923 = "0923";
    static constexpr const char* kLayout0406 = "0406";
    static constexpr const char* kLayout0329 = "0329";

    // The data offset of the station words that carry the medal batch codes.
    static constexpr u32 kBatchCodeOffset = 7196;
    // The data offset of the words that carry the coin batch codes.
    static constexpr u32 kCoinCodeOffset = 1576;

    sQelBackup();
    ~sQelBackup() override;

    // The live center backup system, or null while none exists.
    static sQelBackup* getInstance() { return sInstance; }

    // Lists nothing.
    void registerProperties(VxPropertyList* list) override;

    // sBackup's start-up, then the store's faults (above).
    void initialize() override;
    // A damaged or empty store, in the log.
    void onLoaded() override;

    // Packs the record into the current bank as "170116" and seals it.
    void storeRecord(cQelCenterRecord* record) override;
    // Fills the record from the bank chosen at start-up; a bank of no known
    // layout (or none) leaves the record reset. A credit past belief is
    // refused (above).
    void restoreRecord(cQelCenterRecord* record) override;
    // Refuses each station's credit above the record's credit limit or its
    // counters' bound: it goes to 0 with the medals waiting for the hopper,
    // and its medal batch to unknown. The number of stations refused.
    static u32 refuseUnbelievableCredits(cQelCenterRecord& record);
    // The most credit (with the medals waiting for the hopper) the station's
    // income totals allow. Credit comes only from medals in, wins, coins
    // exchanged and the test mode's service credit, which raises a credit
    // to half the credit limit at most; bets and payouts only take it away.
    // So a credit is at most half the limit and every medal in, medal won
    // and coin (at the most medals a coin buys, singly or in a bulk
    // exchange) that the totals, which are never cleared, hold. The bets
    // and payouts are left out: a service credit the totals do not see may
    // have paid for them.
    static u64 getCreditBound(const cQelCenterRecord& record, u32 station);
    bool isKnownVersion(u32 version) const override;

    // Each resets the record and reads the data area in its layout. The
    // data area is kDataSize bytes.
    void readLayout170116(cQelCenterRecord* record, const u8* data) const;
    void readLayout0923(cQelCenterRecord* record, const u8* data) const;
    void readLayout0406(cQelCenterRecord* record, const u8* data) const;
    void readLayout0329(cQelCenterRecord* record, const u8* data) const;

    // Packs the record into a data area as "170116"; `now` goes to offset 4.
    static void packRecord(const cQelCenterRecord& record, u8* data, s64 now);
    // The medal batch codes in a "170116" data area (the station words
    // written first), and back: numbers 0-30, or unknown.
    static void packMedalBatches(const cQelCenterRecord& record, u8* data);
    static void readMedalBatches(const u8* data, u32* batches);
    static void packCoinBatches(const cQelCenterRecord& record, u8* data);
    static void readCoinBatches(const u8* data, u32* batches);

    // The medal batch number the memory holds for good with the station's
    // credit (its newest flushed bank), or 0xFFFFFFFF when it holds none.
    u32 getStoredMedalBatch(u32 station) const;
    // The medals the memory holds for good as waiting for the station's
    // hopper (the newest flushed bank's pending payout). False when it
    // cannot tell: no bank flushed yet of this layout, or a store whose
    // writes fail (its banks no longer follow the record).
    bool getStoredPayoutPending(u32 station, u32* pending) const;
    // The same for the station's credit and its medals waiting for the
    // hopper together.
    bool getStoredSeat(u32 station, u32* credit, u32* pending) const;
    // The same for the coin batch number it holds with the station's coins.
    u32 getStoredCoinBatch(u32 station) const;

    // The game error the store raised, 0 for none.
    u32 getFaultRow() const { return mFaultRow; }

private:
    // Raises the row with the error system and logs why; lowerFault lowers
    // it again once its cause has gone.
    void raiseFault(u32 row, const char* why);
    void lowerFault(u32 row, const char* why);

    u32 mFaultRow = 0;
    bool mStoreFailed = false;
    // The medal batch numbers of each bank this program sealed, whole.
    u32 mBankBatches[kBankCount][6] = {};
    bool mBankBatchesSet[kBankCount] = {};
    u32 mBankCoinBatches[kBankCount][6] = {};

    static sQelBackup* sInstance;
};
