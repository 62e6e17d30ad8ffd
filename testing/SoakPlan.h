#pragma once
// The plan of a cabinet soak run, drawn from one seed: what the players do
// (medals and coins into a seat, button presses) and the faults that strike
// between (a program killed and started again, the center killed and
// started again alone, a program stopped for half a minute and continued, a
// board that goes silent or sends garbage), with a quiet point every few steps at which the ledger is
// checked. The same seed always gives the same plan, so a run that finds an
// imbalance is repeated by its seed.
//
// Plain data; any thread.

#include <stdint.h>

#include <string>
#include <vector>

namespace soak {

struct SoakStep {
    enum class Kind : uint8_t {
        Medal,  // `count` medals into seat `seat` of satellite `satellite`
        Coin,  // the same with coins
        Button,  // one press of `button` on the seat
        KillSatellite,  // SIGKILL to satellite `satellite` (its board runs on), then a new start
        PowerCutSatellite,  // satellite `satellite` and its mechanics board lose their power and come back
        KillCenter,  // SIGKILL to the center and (their link lost) the satellites, then new starts
        SilentBoard,  // satellite `satellite`'s board answers nothing for `count` board frames
        GarbledReplies,  // `count` replies of satellite `satellite`'s board are spoilt
        CenterGarbage,  // the center's board `seat + 1` sends line noise `count` times
        KillCenterAlone,  // SIGKILL to the center and a new start; the satellites run on and find it again
        Stall,  // program `satellite` (0: the center) stopped (SIGSTOP) for `count` board frames, then continued
        Quiet,  // the players stop until every medal is counted: the ledger is checked
    };
    Kind kind = Kind::Quiet;
    uint32_t satellite = 1;  // 1 to the number of satellites
    uint32_t seat = 0;
    uint32_t count = 0;
    std::string button;
    // Board frames (60 a second) the run lets pass after the step.
    uint32_t frames = 0;
};

struct SoakPlanOptions {
    uint32_t satellites = 3;
    // Board frames the plan covers (36,000: ten minutes).
    uint64_t frames = 36000;
    bool faults = true;
    // Every how many player steps a quiet point comes.
    uint32_t quietEvery = 8;
    // Satellite programs killed while their boards run on; false makes each
    // of those kills a power cut of the satellite with its board.
    bool satelliteCrashes = true;
    // Faults the plan holds at least once each, wherever the draws leave
    // them out: each missing one goes in at a drawn step.
    std::vector<SoakStep::Kind> required;
};

// Board frames a stalled program stays stopped: half a minute.
constexpr uint32_t kStallFrames = 1800;

// The fault a roll of 80 to 99 draws (a roll of 100 draws a player's step).
template <class Draw>
void faultStep(uint32_t roll, const SoakPlanOptions& options, Draw& draw, SoakStep* s) {
    if (roll < 84) {
        s->kind =
            roll < 82 && options.satelliteCrashes ? SoakStep::Kind::KillSatellite : SoakStep::Kind::PowerCutSatellite;
    } else if (roll < 86) {
        s->kind = SoakStep::Kind::KillCenter;
    } else if (roll < 87) {
        s->kind = SoakStep::Kind::KillCenterAlone;
    } else if (roll < 88) {
        s->kind = SoakStep::Kind::Stall;
        s->satellite = draw(4) == 0 ? 0 : s->satellite;
        s->count = kStallFrames;
    } else if (roll < 93) {
        s->kind = SoakStep::Kind::SilentBoard;
        s->count = 10 + draw(120);
    } else if (roll < 97) {
        s->kind = SoakStep::Kind::GarbledReplies;
        s->count = 1 + draw(5);
    } else {
        s->kind = SoakStep::Kind::CenterGarbage;
        s->count = 1 + draw(3);
    }
}

// The run's steps in order; the last one is a quiet point.
inline std::vector<SoakStep> makeSoakPlan(uint32_t seed, const SoakPlanOptions& options) {
    uint64_t state = (uint64_t(seed) << 1 | 1) * 0x9E3779B97F4A7C15ull;
    auto draw = [&state](uint32_t n) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return n == 0 ? 0u : uint32_t(state % n);
    };
    static const char* const kButtons[] = {"payout", "up", "down", "cancel"};
    std::vector<SoakStep> plan;
    uint64_t covered = 0;
    uint32_t sinceQuiet = 0;
    const uint32_t satellites = options.satellites == 0 ? 1 : options.satellites;
    while (covered < options.frames) {
        SoakStep s;
        s.satellite = 1 + draw(satellites);
        s.seat = draw(2);
        const uint32_t roll = draw(100);
        if (sinceQuiet >= options.quietEvery) {
            s.kind = SoakStep::Kind::Quiet;
            sinceQuiet = 0;
        } else if (!options.faults || roll < 80) {
            const uint32_t what = draw(10);
            if (what < 6) {
                s.kind = SoakStep::Kind::Medal;
                s.count = 1 + draw(draw(4) == 0 ? 60 : 12);
            } else if (what < 7) {
                s.kind = SoakStep::Kind::Coin;
                s.count = 1 + draw(3);
            } else {
                s.kind = SoakStep::Kind::Button;
                s.button = kButtons[draw(4)];
            }
            ++sinceQuiet;
        } else {
            faultStep(roll, options, draw, &s);
        }
        s.frames = 6 + draw(90);
        covered += s.frames;
        plan.push_back(s);
    }
    // The required faults the draws left out, each at a drawn step before
    // the last.
    for (const SoakStep::Kind kind : options.required) {
        bool found = false;
        for (const SoakStep& s : plan) found = found || s.kind == kind;
        if (found) continue;
        SoakStep s;
        s.satellite = 1 + draw(satellites);
        s.seat = draw(2);
        for (uint32_t roll = 80; roll < 100 && s.kind != kind; ++roll) faultStep(roll, options, draw, &s);
        if (s.kind != kind) continue;  // not a fault these options plan (a kill without crashes)
        s.frames = 6 + draw(90);
        plan.insert(plan.begin() + draw(uint32_t(plan.size())), s);
    }
    if (plan.empty() || plan.back().kind != SoakStep::Kind::Quiet) {
        SoakStep last;
        last.kind = SoakStep::Kind::Quiet;
        plan.push_back(last);
    }
    return plan;
}

// One line for a transcript.
inline std::string describeSoakStep(const SoakStep& s) {
    const std::string where = "satellite " + std::to_string(s.satellite) + " seat " + std::to_string(s.seat);
    switch (s.kind) {
        case SoakStep::Kind::Medal: return "medal " + std::to_string(s.count) + " into " + where;
        case SoakStep::Kind::Coin: return "coin " + std::to_string(s.count) + " into " + where;
        case SoakStep::Kind::Button: return "button " + s.button + " on " + where;
        case SoakStep::Kind::KillSatellite: return "kill satellite " + std::to_string(s.satellite);
        case SoakStep::Kind::PowerCutSatellite:
            return "power cut of satellite " + std::to_string(s.satellite) + " and its board";
        case SoakStep::Kind::KillCenter: return "kill the center (and the satellites)";
        case SoakStep::Kind::SilentBoard:
            return "board of satellite " + std::to_string(s.satellite) + " silent for " + std::to_string(s.count) +
                " frames";
        case SoakStep::Kind::GarbledReplies:
            return std::to_string(s.count) + " garbled replies from satellite " + std::to_string(s.satellite);
        case SoakStep::Kind::CenterGarbage:
            return "center board " + std::to_string(s.seat + 1) + " sends garbage " + std::to_string(s.count) +
                " times";
        case SoakStep::Kind::KillCenterAlone: return "kill the center alone (the satellites run on)";
        case SoakStep::Kind::Stall:
            return (s.satellite == 0 ? std::string("the center") : "satellite " + std::to_string(s.satellite)) +
                " stopped for " + std::to_string(s.count) + " frames";
        case SoakStep::Kind::Quiet: return "quiet point";
    }
    return "?";
}

}  // namespace soak
