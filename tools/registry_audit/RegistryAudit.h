#pragma once
// Audit of the live class tree against the class table (classes.tsv): which
// of the table's classes are registered, and every registered class whose
// name, parent or attribute bits disagree with the table.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/VxTypes.h"

class VxDTI;

namespace tools {

// The table's three sets: engine classes, game classes registered by both
// programs, game classes registered by the satellite program only.
enum class ClassSet { Engine, Common, Satellite };
constexpr int kClassSetCount = 3;

struct ClassEntry {
    ClassSet set;
    std::string name;
    std::string parent;  // empty for the root class
    u32 attr;  // 0-3: bit 0 abstract, bit 1 hidden
};

struct RegistryMismatch {
    enum class Kind { NotInTable, ParentDiffers, AttrDiffers, RegisteredTwice };
    Kind kind;
    std::string name;
    std::string expected;  // the table's parent or attribute
    std::string actual;  // the live parent or attribute
    std::string describe() const;
};

struct RegistryAuditResult {
    u32 registered[kClassSetCount] = {};  // table classes found live, per set
    u32 total[kClassSetCount] = {};  // table classes, per set
    std::vector<RegistryMismatch> mismatches;
};

class RegistryAudit {
public:
    // Reads the table. False when the file cannot be read; malformed lines
    // are skipped and listed in loadErrors().
    bool loadFile(const std::string& path);
    // Parses table text (replacing what was loaded). Lines are
    // set<TAB>name<TAB>parent<TAB>attr; blank lines and lines starting with
    // '#' are ignored.
    void loadText(std::string_view text);

    const std::vector<ClassEntry>& entries() const { return mEntries; }
    const std::vector<std::string>& loadErrors() const { return mLoadErrors; }
    const ClassEntry* find(std::string_view name) const;

    // Walks every record below `top` (not `top` itself). Registered classes
    // for which `ignore` returns true (test fixtures) are left out.
    RegistryAuditResult audit(const VxDTI* top, const std::function<bool(const char*)>& ignore = {}) const;

    // The summary lines: engine, satellite program (common and satellite-only
    // classes), center program (common classes).
    static std::vector<std::string> summary(const RegistryAuditResult& result);

private:
    std::vector<ClassEntry> mEntries;
    std::unordered_map<std::string, size_t> mIndex;
    std::vector<std::string> mLoadErrors;
};

}  // namespace tools
