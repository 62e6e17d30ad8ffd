#pragma once
// The center's backup system: the battery-backed memory holding the center
// record. Each frame's save packs the record into the current bank in the
// layout "170116"; start-up restores it from "170116" or from one of the
// older layouts "0923", "0406" and "0329", which are read but never written.
//
// Every row is written and read field by field, little-endian, at fixed
// offsets of the 8,168-byte data area; nothing is copied as a struct.
//
// The three 16-bit ten-day arrays are stored by their low bytes (older
// programs read them so). Their high bytes go into the data area's unused
// tail (offsets 7988-8167), and the bank's reserved header bytes 5-7 carry
// a check of the low and high bytes together: a bank without that mark, or
// one rewritten since by an older program, restores the low bytes alone.
//
// The stations' medal batch numbers (the last board batch each credit
// includes) go into the bank's last word, outside the CRC: six 4-bit numbers
// (15: unknown) and a check byte over them and the bank's CRC. A bank
// without that check, or one sealed again since by an older program,
// restores every number as unknown.

#include "game/center/records/sBackup.h"

class cQelCenterRecord;

class sQelBackup : public sBackup {
    VX_DTI_DECLARE(sQelBackup)

public:
    static constexpr const char* kLayout = "170116";
    static constexpr const char* kLayout0923 = "0923";
    static constexpr const char* kLayout0406 = "0406";
    static constexpr const char* kLayout0329 = "0329";

    // Offsets of the ten-day high bytes and of their mark.
    static constexpr u32 kTenDayHighOffset = 7988;
    static constexpr u32 kTenDayMarkOffset = 5;
    // The medal batch word, after the CRC.
    static constexpr u32 kBatchWordOffset = 8188;

    sQelBackup();
    ~sQelBackup() override;

    // The live center backup system, or null while none exists.
    static sQelBackup* getInstance() { return sInstance; }

    // Lists nothing.
    void registerProperties(VxPropertyList* list) override;

    // Packs the record into the current bank as "170116" and seals it.
    void storeRecord(cQelCenterRecord* record) override;
    // Fills the record from the bank chosen at start-up; a bank of no known
    // layout (or none) leaves the record reset.
    void restoreRecord(cQelCenterRecord* record) override;
    bool isKnownVersion(u32 version) const override;

    // Each resets the record and reads the data area in its layout. The
    // data area is kDataSize bytes; `bank` is the whole bank it belongs to
    // (its header carries the ten-day mark), or null.
    void readLayout170116(cQelCenterRecord* record, const u8* data, const u8* bank) const;
    void readLayout0923(cQelCenterRecord* record, const u8* data) const;
    void readLayout0406(cQelCenterRecord* record, const u8* data) const;
    void readLayout0329(cQelCenterRecord* record, const u8* data) const;

    // Packs the record into a data area as "170116" and puts the ten-day
    // mark into the bank's header; `now` goes to offset 4.
    static void packRecord(const cQelCenterRecord& record, u8* data, u8* bank, s64 now);
    // The medal batch word of a sealed bank (its CRC in place), and back:
    // false, with every number unknown, when the word's check fails.
    static void packMedalBatches(const cQelCenterRecord& record, u8* bank);
    static bool readMedalBatches(const u8* bank, u32* batches);

    // The medal batch number the memory holds for good with the station's
    // credit (its newest flushed bank), or 0xFFFFFFFF when it holds none.
    u32 getStoredMedalBatch(u32 station) const;

private:
    // The medal batch numbers of each bank this program sealed, whole.
    u32 mBankBatches[kBankCount][6] = {};
    bool mBankBatchesSet[kBankCount] = {};

    static sQelBackup* sInstance;
};
