#pragma once
// Test support for the center's scene tests: a log of what a mode puts on
// the screen and sends to the stations, frame by frame: every unit the
// first frame it stands on a move line (its class, and the path of its
// layout or timeline), and every change of the common block's command and
// timer bytes and of the station words' result bytes. A mode's test holds
// its table of expected events against the log, in order, and the views
// and groups of every unit it saw against those of the mode's view.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/gui/rGUI.h"
#include "engine/gui/rScheduler.h"
#include "engine/gui/uGUI.h"
#include "engine/gui/uScheduler.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"

namespace center_scene_test {

struct SceneLog {
    std::vector<std::string> events;
    std::vector<UnitLink> seen;
    // Every unit seen, with its views and groups when first seen.
    struct Placed {
        std::string what;
        u32 views;
        u64 groups;
    };
    std::vector<Placed> placed;
    u8 common[44] = {};
    u8 words[48] = {};
    bool started = false;

    static std::string describe(cUnit* u) {
        std::string s = u->getDTI()->getName();
        if (auto* t = u->as<uScheduler>(); t && t->getScheduler())
            return "timeline " + std::string(t->getScheduler()->getPath());
        if (auto* g = u->as<uGUI>(); g && g->getResource()) s += std::string(" ") + g->getResource()->getPath();
        return s;
    }
    bool known(const cUnit* u) const {
        for (const UnitLink& l : seen)
            if (l.get() == u) return true;
        return false;
    }
    // The units new on the lines, then the bytes sent to the stations.
    void look(sUnit& units, const u8* commonBlock, const u8* stationWords) {
        for (u32 line = 0; line < units.getLineCount(); ++line)
            for (cUnit* u = units.getLine(line)->getTop(); u; u = u->getNext()) {
                // A dying unit stays on its line a frame or two after its
                // links have let go of it.
                const u32 state = u->getState();
                if ((state != cUnit::STATE_NEW && state != cUnit::STATE_ACTIVE) || known(u)) continue;
                seen.emplace_back(u);
                events.push_back(describe(u));
                placed.push_back({events.back(), u->getViewMask(), u->getUnitGroup()});
            }
        char text[48];
        for (u32 i : {2u, 3u, 4u, 5u, 6u, 7u, 34u, 37u, 38u})
            if (commonBlock && (!started || commonBlock[i] != common[i])) {
                if (started || commonBlock[i] != 0) {
                    std::snprintf(text, sizeof text, "common[%u]=%u", i, commonBlock[i]);
                    events.push_back(text);
                }
                common[i] = commonBlock[i];
            }
        for (u32 s = 0; s < 6 && stationWords; ++s)
            for (u32 b : {2u, 3u, 4u}) {
                const u8 v = stationWords[8 * s + b];
                if (v != words[8 * s + b]) {
                    std::snprintf(text, sizeof text, "word%u[%u]=%u", s, b, v);
                    events.push_back(text);
                    words[8 * s + b] = v;
                }
            }
        started = true;
    }
    // The expected events stand in the log in this order (others between).
    ::testing::AssertionResult holds(const std::vector<std::string>& expected) const {
        size_t at = 0;
        for (const std::string& e : expected) {
            while (at < events.size() && events[at] != e) ++at;
            if (at == events.size()) {
                std::string all;
                for (const std::string& x : events) all += "\n  " + x;
                return ::testing::AssertionFailure() << "missing or out of order: " << e << "\nlog:" << all;
            }
            ++at;
        }
        return ::testing::AssertionSuccess();
    }
    // Every unit seen draws in the views alone and, of the game's groups
    // (16 and up; the engine's own below), is in the groups alone.
    ::testing::AssertionResult allPlaced(u32 views, u64 groups) const {
        constexpr u64 kGameGroups = ~0xFFFFull;
        std::string wrong;
        char text[96];
        for (const Placed& p : placed)
            if (p.views != views || (p.groups & kGameGroups) != groups) {
                std::snprintf(text, sizeof text, " views 0x%x groups 0x%llx", p.views,
                              static_cast<unsigned long long>(p.groups));
                wrong += "\n  " + p.what + text;
            }
        if (placed.empty()) return ::testing::AssertionFailure() << "no unit seen";
        if (wrong.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "placed elsewhere:" << wrong;
    }
    size_t count(const std::string& e) const {
        size_t n = 0;
        for (const std::string& x : events) n += x == e;
        return n;
    }
};

}  // namespace center_scene_test
