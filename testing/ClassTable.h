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
#include "engine/core/VxObject.h"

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

// What a class of both programs must be registered as in this program.
inline std::string expectedShared(const Row& row) { return listed(row); }

}  // namespace class_table
