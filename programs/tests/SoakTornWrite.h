#pragma once
// A write of the center's backup store cut short by a power cut, for soak
// runs: the center, killed, was sealing its next save into the bank after
// its newest one, and the power went once the device had taken the first
// bytes of it. That bank then holds the new save up to the cut and its old
// bytes after it. The center started again on the store must refuse the
// torn bank (its check fails unless the whole save went in) and restore
// from the newest whole one; it must never take credit from the mix.
//
// The new save is the newest bank's record, sealed again with its save
// counter and time stamp one on: what the center writes a frame later when
// nothing has changed, so that a whole write changes nothing the ledger
// counts.

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "engine/core/VxCrc.h"
#include "game/center/records/QelBackupLayout.h"

namespace soak {

struct TornWrite {
    uint32_t bank = 0;  // the bank written over
    uint32_t cutAt = 0;  // the bytes of it the new save reached
    bool whole = false;  // the cut came after the save's last byte
};

// A little-endian field of a bank.
inline uint64_t storeLe(const uint8_t* p, uint32_t offset, uint32_t size) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < size; ++i) v |= uint64_t(p[offset + i]) << (8 * i);
    return v;
}
// The store's newest sealed bank (-1 when none), with its time stamp and
// save counter.
inline int newestSealedBank(const std::vector<uint8_t>& image, int64_t* stampOut, uint8_t* counterOut) {
    using namespace qelBackupLayout;
    int newest = -1;
    int64_t newestStamp = 0;
    uint8_t newestCounter = 0;
    for (uint32_t b = 0; b < kBanks; ++b) {
        const uint8_t* bank = image.data() + b * kBankSize;
        const uint32_t version = uint32_t(storeLe(bank, 0, 4));
        if (version != kVersion170116 || crc32(bank, kCrcOffset, version) != storeLe(bank, kCrcOffset, 4)) continue;
        const int64_t stamp = int64_t(storeLe(bank, kStampOffset, 8));
        const uint8_t counter = bank[kCounterOffset];
        if (stamp <= 0 && counter == 0) continue;
        if (newest < 0 || stamp > newestStamp || (stamp == newestStamp && counter > newestCounter)) {
            newest = int(b);
            newestStamp = stamp;
            newestCounter = counter;
        }
    }
    *stampOut = newestStamp;
    *counterOut = newestCounter;
    return newest;
}

// The store at `path` read whole and left open for writing, with its newest
// sealed bank; -1, the file closed and the reason given, otherwise.
inline int openNewestBank(const std::string& path, std::vector<uint8_t>* image, FILE** file, int64_t* stamp,
                          uint8_t* counter, std::string* why) {
    using namespace qelBackupLayout;
    image->assign(kBanks * kBankSize, 0);
    FILE* f = fopen(path.c_str(), "r+b");
    if (!f) return *why = "no backup store at " + path, -1;
    if (fread(image->data(), 1, image->size(), f) != image->size()) {
        fclose(f);
        return *why = "the backup store is short", -1;
    }
    const int newest = newestSealedBank(*image, stamp, counter);
    if (newest < 0) {
        fclose(f);
        return *why = "the backup store holds no sealed bank", -1;
    }
    *file = f;
    return newest;
}

// Tears the store at `path` (its program not running) at byte `cut` of the
// bank after the newest; false, with the reason, when the store cannot be
// read or written or holds no sealed bank.
inline bool tearNextBank(const std::string& path, uint32_t cut, TornWrite* out, std::string* why) {
    using namespace qelBackupLayout;
    const auto fail = [&](const std::string& text) {
        if (why) *why = text;
        return false;
    };
    std::vector<uint8_t> image;
    FILE* f = nullptr;
    int64_t newestStamp = 0;
    uint8_t newestCounter = 0;
    std::string failed;
    const int newest = openNewestBank(path, &image, &f, &newestStamp, &newestCounter, &failed);
    if (newest < 0) return fail(failed);
    std::vector<uint8_t> save(image.begin() + newest * int(kBankSize), image.begin() + (newest + 1) * int(kBankSize));
    save[kCounterOffset] = uint8_t(newestCounter + 1);
    for (uint32_t i = 0; i < 8; ++i) save[kStampOffset + i] = uint8_t(uint64_t(newestStamp + 1) >> (8 * i));
    const uint32_t crc = crc32(save.data(), kCrcOffset, kVersion170116);
    for (uint32_t i = 0; i < 4; ++i) save[kCrcOffset + i] = uint8_t(crc >> (8 * i));
    out->bank = (uint32_t(newest) + 1) % kBanks;
    out->cutAt = cut < kBankSize ? cut : kBankSize;
    out->whole = out->cutAt >= kCrcOffset + 4;
    const bool written = fseek(f, long(out->bank * kBankSize), SEEK_SET) == 0 &&
        fwrite(save.data(), 1, out->cutAt, f) == out->cutAt && fflush(f) == 0;
    fclose(f);
    return written || fail("the backup store cannot be written");
}

// The operator's payout settings as the center's store holds them (the
// system word of its settings rows): the maximum payout's code in bits 5-6
// (400, 500, 1000, 10000) and, in bit 4, whether a payout above it goes to
// the attendant at once rather than after the hopper has paid the maximum.
constexpr uint32_t kSystemWord = 7188;
constexpr uint32_t kMaxPayouts[4] = {400, 500, 1000, 10000};

// Sets the maximum payout of the store at `path` (its center not running)
// to the lowest, with the attendant called at once above it, in its newest
// sealed bank, sealed again: the center starts on it as on a setting the
// operator made. The maximum it set; 0, with the reason, otherwise.
inline uint32_t lowerMaxPayout(const std::string& path, std::string* why) {
    using namespace qelBackupLayout;
    const auto fail = [&](const std::string& text) {
        if (why) *why = text;
        return 0u;
    };
    std::vector<uint8_t> image;
    FILE* f = nullptr;
    int64_t newestStamp = 0;
    uint8_t newestCounter = 0;
    std::string failed;
    const int newest = openNewestBank(path, &image, &f, &newestStamp, &newestCounter, &failed);
    if (newest < 0) return fail(failed);
    uint8_t* bank = image.data() + uint32_t(newest) * kBankSize;
    uint8_t* word = bank + kDataOffset + kSystemWord;
    word[0] = uint8_t((word[0] & ~0x60u) | 0x10u);
    const uint32_t crc = crc32(bank, kCrcOffset, kVersion170116);
    for (uint32_t i = 0; i < 4; ++i) bank[kCrcOffset + i] = uint8_t(crc >> (8 * i));
    const bool written = fseek(f, long(uint32_t(newest) * kBankSize), SEEK_SET) == 0 &&
        fwrite(bank, 1, kBankSize, f) == kBankSize && fflush(f) == 0;
    fclose(f);
    return written ? kMaxPayouts[0] : fail("the backup store cannot be written");
}

}  // namespace soak
