#pragma once
// The class table of tools/registry_audit/classes.tsv as the programs'
// tests read it, and the check of one listed class against what the running
// test program has registered.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/VxDTI.h"

namespace class_table {

struct Row {
    std::string mSet;  // engine, common or satellite
    std::string mName;
    std::string mParent;
    u32 mAttr = 0;
};

// The table's rows; empty when the file cannot be read. The test data
// folder of a test program lies under game/<side>/tests, so the source root
// is what precedes "/game/".
inline std::vector<Row> read(const std::string& testDataDir) {
    std::vector<Row> rows;
    const size_t at = testDataDir.rfind("/game/");
    if (at == std::string::npos) return rows;
    std::ifstream in(testDataDir.substr(0, at) + "/tools/registry_audit/classes.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        Row row;
        std::string attr;
        if (!std::getline(f, row.mSet, '\t') || !std::getline(f, row.mName, '\t') ||
            !std::getline(f, row.mParent, '\t') || !std::getline(f, attr))
            continue;
        row.mAttr = static_cast<u32>(std::stoul(attr));
        rows.push_back(row);
    }
    return rows;
}

// "parent/attr" of a registered class, or "" when no class has that name.
inline std::string registered(const std::string& name) {
    const VxDTI* dti = VxDTI::findByName(name.c_str(), &VxObject::DTI);
    if (!dti) return "";
    return std::string(dti->mpParent ? dti->mpParent->mName : "") + "/" + std::to_string(dti->getAttr());
}

inline std::string listed(const Row& row) { return row.mParent + "/" + std::to_string(row.mAttr); }

// Classes both programs register under another parent or with other
// attribute bits than the table gives, as registered: the intermediate
// bases the class tree keeps (rQelPayoutMinigame under the minigame
// payouts, the bet timer under the continue timers), a base that only its
// members construct (cQelGameControlBase, made by no name) and a base that
// the notices' checks make by name (uQelNoticePocketIn). The check holds them to what they
// are so that a change shows here.
struct Deviation {
    const char* mName;
    const char* mRegistered;
};
inline constexpr Deviation kSharedDeviations[] = {
    {"cQelGameControlBase", "VxObject/1"},
    {"uQelNoticePocketIn", "uExtGUIInstantDisp/0"},
    {"uQelCommonContinueSubTimer", "uQelCommonBetTimer/0"},
    {"uQelCommonContinueTimer", "uQelCommonBetTimer/0"},
    {"rQelPayoutMinigame1", "rQelPayoutMinigame/0"},
    {"rQelPayoutMinigame2", "rQelPayoutMinigame/0"},
    {"rQelPayoutMinigame3", "rQelPayoutMinigame/0"},
    {"rQelPayoutMinigame4", "rQelPayoutMinigame/0"},
    {"rQelPayoutMinigame5", "rQelPayoutMinigame/0"},
    {"rQelPayoutMinigame6", "rQelPayoutMinigame/0"},
};

// What a class of both programs must be registered as in this program.
inline std::string expectedShared(const Row& row) {
    for (const Deviation& d : kSharedDeviations)
        if (row.mName == d.mName) return d.mRegistered;
    return listed(row);
}

}  // namespace class_table
