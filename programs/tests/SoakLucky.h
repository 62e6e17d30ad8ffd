#pragma once
// What the lucky challenge must pay a seat, computed by the soak run from
// the content and from what it saw: the bets its touches placed on each
// character, the kind of each ball's pocket (0-3 a character, 4 the losing
// pocket, 6 all four characters, 7 a chance), and which of the two
// challenges the center plays.
//
// The first challenge: a character's treasure is its bet times the win
// odds, its two coins the bet times the bonus odds split between them
// (the second coin the split's share, each down to the largest of 100,
// 50, 30, 10 and 5 it reaches, or none); each hit of its pocket raises its
// chest one level, up to three: the first and second hit collect its
// coins, the third salvages the chest, which pays the treasure. A chance
// multiplies every treasure by the multiplier of its count (the first
// three chances have one each, later ones count once). The win is the
// coins collected and the treasures salvaged. The odds, the split and the
// multipliers are the content's common payout table ("MinigameCommon",
// block offsets 80 to 100).
// The second challenge: the seat bets on one character; each hit of it
// adds its bet times its rate / 100, and one losing ball loses it all.
// Its rates are the seat's own table, not the content's.
//
// One thread (the soak driver's).

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace soak {

struct LuckyTable {
    static constexpr uint32_t kCharacters = 4;
    float winOdds = 0.0f;
    float bonusOdds = 0.0f;
    float bonusSplit = 0.0f;  // the second coin's share of the bonus
    float countMultiplier[3] = {};
    // The second challenge's rates, in hundredths, as the seat holds them.
    uint32_t rates[kCharacters] = {600, 200, 75, 120};
};

// The kinds of the balls' pockets.
constexpr uint8_t kLuckyLose = 4;
constexpr uint8_t kLuckyAll = 6;
constexpr uint8_t kLuckyChance = 7;

// The lucky challenge's values from the built common payout table: "POMC",
// the version 28 and its block of 260 little-endian bytes.
inline bool readLuckyTable(const std::string& path, LuckyTable* out, std::string* why) {
    constexpr uint32_t kHeader = 8, kBlock = 260, kVersion = 28, kLuckyOffset = 80;
    const auto fail = [&](const std::string& what) {
        if (why) *why = path + ": " + what;
        return false;
    };
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return fail("cannot be opened");
    unsigned char bytes[kHeader + kBlock];
    const size_t got = fread(bytes, 1, sizeof bytes, f);
    fclose(f);
    if (got != sizeof bytes) return fail("ends after " + std::to_string(got) + " bytes, before its block does");
    const uint32_t version =
        uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16 | uint32_t(bytes[7]) << 24;
    if (memcmp(bytes, "POMC", 4) != 0 || version != kVersion)
        return fail("is not a common payout table of version " + std::to_string(kVersion));
    float values[6];
    for (uint32_t i = 0; i < 6; ++i) {
        const unsigned char* p = bytes + kHeader + kLuckyOffset + 4 * i;
        const uint32_t word = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        memcpy(&values[i], &word, sizeof word);
    }
    out->winOdds = values[0];
    out->bonusOdds = values[1];
    out->bonusSplit = values[2];
    for (uint32_t i = 0; i < 3; ++i) out->countMultiplier[i] = values[3 + i];
    return true;
}

// A coin's value: the largest step the raw bonus reaches, or none.
inline uint32_t luckyCoin(float raw) {
    const int32_t v = int32_t(raw);
    for (int32_t step : {100, 50, 30, 10, 5})
        if (v >= step) return uint32_t(step);
    return 0;
}

// What the challenge (`version` 1 or 2) pays bets of `bets` medals on the
// four characters, the balls falling into pockets of `kinds`. The seat
// reckons in single precision, and so does this.
inline uint64_t luckyWin(const LuckyTable& table, uint32_t version, const uint32_t (&bets)[LuckyTable::kCharacters],
                         const std::vector<uint8_t>& kinds) {
    constexpr uint32_t kN = LuckyTable::kCharacters;
    if (version == 2) {
        // The one character bet on.
        uint32_t chosen = kN;
        for (uint32_t c = 0; c < kN && chosen == kN; ++c)
            if (bets[c] != 0) chosen = c;
        if (chosen == kN) return 0;
        uint64_t hits = 0;
        for (uint8_t k : kinds) {
            if (k == kLuckyLose) return 0;
            if (k == chosen) ++hits;
        }
        return uint64_t(bets[chosen]) * table.rates[chosen] * hits / 100;
    }
    uint32_t treasure[kN], first[kN], second[kN], hits[kN] = {};
    for (uint32_t c = 0; c < kN; ++c) {
        const float bet = float(bets[c]);
        treasure[c] = uint32_t(int32_t(bet * table.winOdds));
        const float raw = bet * table.bonusOdds;
        first[c] = luckyCoin((1.0f - table.bonusSplit) * raw);
        second[c] = luckyCoin(table.bonusSplit * raw);
    }
    uint64_t coins = 0;
    uint32_t chances = 0;
    for (uint8_t k : kinds) {
        if (k == kLuckyChance) {
            ++chances;
            const float m = chances <= 3 ? table.countMultiplier[chances - 1] : 1.0f;
            for (uint32_t c = 0; c < kN; ++c) {
                const uint32_t grown = uint32_t(float(treasure[c]) * m);
                // A treasure only ever grows.
                if (treasure[c] != 0 && grown > treasure[c]) treasure[c] = grown;
            }
            continue;
        }
        for (uint32_t c = 0; c < kN; ++c) {
            if (!(k == c || k == kLuckyAll) || hits[c] >= 3) continue;
            ++hits[c];
            if (hits[c] == 1) coins += first[c];
            if (hits[c] == 2) coins += second[c];
        }
    }
    uint64_t win = coins;
    for (uint32_t c = 0; c < kN; ++c)
        if (hits[c] >= 3) win += treasure[c];
    return win;
}

}  // namespace soak
