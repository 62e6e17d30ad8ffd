#pragma once
// What the tests that measure a minigame's mean return share: the built
// payout content read the way the resource manager reads it, a mean with
// its standard error, and one whole game of a slot from bet time through
// the rolls of one round of the main game (MainGameRounds) to the end
// requests, played by a player who bets and then does nothing more.

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/VxMemoryStream.h"
#include "game/satellite/tests/MainGameRounds.h"
#include "game/satellite/tests/MinigameTestSupport.h"

// Loads a built resource file into `resource`; false when it is missing or
// refused.
template <class Resource>
bool loadBuiltResource(const std::string& path, Resource& resource) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string s = bytes.str();
    if (s.empty()) return false;
    VxMemoryStream stream(s.data(), static_cast<u32>(s.size()), 1);
    return resource.load(&stream);
}

// Sums over the games played, for a mean and its standard error.
struct MinigameMean {
    void add(f64 v) {
        ++mCount;
        mSum += v;
        mSquares += v * v;
    }
    f64 mean() const { return mCount ? mSum / static_cast<f64>(mCount) : 0.0; }
    // The standard deviation of one game's value.
    f64 deviation() const {
        if (mCount < 2) return 0.0;
        const f64 n = static_cast<f64>(mCount);
        const f64 m = mean();
        const f64 v = (mSquares / n - m * m) * n / (n - 1.0);
        return v > 0.0 ? std::sqrt(v) : 0.0;
    }
    f64 error() const { return mCount ? deviation() / std::sqrt(static_cast<f64>(mCount)) : 0.0; }
    u32 mCount = 0;
    f64 mSum = 0.0, mSquares = 0.0;
};

// One game: bet time with `bet` medals, the play start, a roll for each
// ball of a new round (request 8, then 11 while another ball follows) and
// the end requests 16 to 19. `run` (request, frame limit) asks for a
// request and runs frames until it has ended; false when one never ends.
template <class Game, class Seat, class Run, class Frame>
bool playRoundGame(Game& game, Seat& seat, u16 bet, MainGameRounds& rounds, Run&& run, Frame&& frame) {
    GameRequests requests;
    if (!playBetTime(game, seat, bet, requests, frame)) return false;
    if (!run(4, 3000)) return false;
    rounds.startRound();
    while (!rounds.isOver()) {
        game->setResult(rounds.nextBall());
        if (!run(8, 6000)) return false;
        if (!rounds.isOver() && !run(11, 3000)) return false;
    }
    for (s32 request : {16, 17, 18, 19})
        if (!run(request, 3000)) return false;
    return true;
}
