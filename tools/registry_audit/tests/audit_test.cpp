/*
 * Checks the audit in two ways: the program's real registry against the real table, and a small
 * hand-linked tree against a table text with known differences. FixtureTree supplies the live side
 * and kFixtureTable the table side, and the two must be changed together, because the expected
 * counts and mismatch order follow from both. The parser is fed single bad lines between good
 * ones, and then binary data. The last test looks classes up by name and id in the engine's
 * registry itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/VxDTI.h"
#include "tools/registry_audit/RegistryAudit.h"

using tools::ClassSet;
using tools::RegistryAudit;
using tools::RegistryMismatch;

namespace {

std::string describeAll(const tools::RegistryAuditResult& r) {
    std::string s;
    for (const auto& m : r.mismatches) s += m.describe() + "\n";
    return s;
}

// Every class registered in this program agrees with the class table.
TEST(RegistryAudit, LiveRegistryMatchesTable) {
    RegistryAudit audit;
    ASSERT_TRUE(audit.loadFile(QEL_REGISTRY_AUDIT_TABLE));
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(audit.loadErrors().empty()) << audit.loadErrors().front();

    const auto result = audit.audit(VxDTI::getTop());
    EXPECT_TRUE(result.mismatches.empty()) << describeAll(result);
    // The sizes of the three sets in the real table. Adding or removing a table line means
    // changing the matching number here.
    EXPECT_EQ(result.total[static_cast<int>(ClassSet::Engine)], 786u);
    EXPECT_EQ(result.total[static_cast<int>(ClassSet::Common)], 208u);
    EXPECT_EQ(result.total[static_cast<int>(ClassSet::Satellite)], 389u);
    EXPECT_GE(result.registered[static_cast<int>(ClassSet::Engine)], 1u);  // VxObject at least

    // The table is a tree: every parent is a listed class, the root has none.
    for (const auto& e : audit.entries()) {
        // An empty parent is allowed for VxObject alone, so a second root in the table fails here.
        if (e.parent.empty()) {
            EXPECT_EQ(e.name, "VxObject");
        } else {
            EXPECT_NE(audit.find(e.parent), nullptr) << e.name << " under unknown " << e.parent;
        }
    }
}

// A hand-linked tree, independent of what the engine registers today.
struct FixtureTree {
    // The top has no name, like a tree head that is not itself a class, so Root is seen as having
    // no parent. The fifth argument is the attribute that the audit compares: 1 for Root, 2 for
    // WrongAttr.
    VxDTI top{nullptr, nullptr, 0, 0, 0, 0};
    VxDTI root{"Root", nullptr, 8, 0, 1, 0};
    VxDTI good{"Good", nullptr, 8, 0, 0, 0};
    VxDTI wrongParent{"WrongParent", nullptr, 8, 0, 0, 0};
    VxDTI wrongAttr{"WrongAttr", nullptr, 8, 0, 2, 0};
    VxDTI unknown{"Unknown", nullptr, 8, 0, 0, 0};
    VxDTI fixture{"TestFixture", nullptr, 8, 0, 0, 0};
    VxDTI satellite{"SatOnly", nullptr, 8, 0, 0, 0};

    // Gives top > Root > (Good, WrongParent, Unknown, TestFixture), and Good > (WrongAttr,
    // SatOnly). The links point at members of this object, so a copy would still refer to the
    // original's records.
    FixtureTree() {
        link(top, {&root});
        link(root, {&good, &wrongParent, &unknown, &fixture});
        link(good, {&wrongAttr, &satellite});
    }
    // Hangs the first child on the parent's mpChild and each later one on the mpNext of the child
    // before it. The given order is the order in which the audit visits them.
    static void link(VxDTI& parent, std::initializer_list<VxDTI*> kids) {
        VxDTI* prev = nullptr;
        for (VxDTI* k : kids) {
            k->mpParent = &parent;
            (prev ? prev->mpNext : parent.mpChild) = k;
            prev = k;
        }
    }
};

// Differs from the tree on purpose: WrongParent belongs under Good here, WrongAttr has attribute
// 0, Unknown and TestFixture are not listed, and the two NotBuilt classes exist only in the table,
// where they raise the totals without being mismatches.
constexpr const char* kFixtureTable = "# set\tname\tparent\tattr\n"
                                      "engine\tRoot\t\t1\n"
                                      "engine\tGood\tRoot\t0\n"
                                      "engine\tWrongParent\tGood\t0\n"
                                      "common\tWrongAttr\tGood\t0\n"
                                      "common\tNotBuilt\tGood\t0\n"
                                      "satellite\tSatOnly\tGood\t0\n"
                                      "satellite\tNotBuiltEither\tGood\t0\n";

TEST(RegistryAudit, ReportsEachKindOfMismatch) {
    FixtureTree t;
    RegistryAudit audit;
    audit.loadText(kFixtureTable);
    ASSERT_TRUE(audit.loadErrors().empty());

    // Visits Root, Good, WrongAttr, SatOnly, WrongParent, Unknown and TestFixture, the last being
    // ignored. The mismatches below are expected in this order.
    const auto r = audit.audit(&t.top, [](const char* name) { return std::string(name) == "TestFixture"; });
    // Engine: Root, Good and WrongParent. The last counts as registered although its parent is
    // wrong.
    EXPECT_EQ(r.registered[0], 3u);
    EXPECT_EQ(r.total[0], 3u);
    EXPECT_EQ(r.registered[1], 1u);
    EXPECT_EQ(r.total[1], 2u);
    EXPECT_EQ(r.registered[2], 1u);
    EXPECT_EQ(r.total[2], 2u);

    ASSERT_EQ(r.mismatches.size(), 3u) << describeAll(r);
    EXPECT_EQ(r.mismatches[0].kind, RegistryMismatch::Kind::AttrDiffers);
    EXPECT_EQ(r.mismatches[0].name, "WrongAttr");
    EXPECT_EQ(r.mismatches[0].expected, "0");
    EXPECT_EQ(r.mismatches[0].actual, "2");
    EXPECT_EQ(r.mismatches[1].kind, RegistryMismatch::Kind::ParentDiffers);
    EXPECT_EQ(r.mismatches[1].name, "WrongParent");
    EXPECT_EQ(r.mismatches[1].expected, "Good");
    EXPECT_EQ(r.mismatches[1].actual, "Root");
    EXPECT_EQ(r.mismatches[2].kind, RegistryMismatch::Kind::NotInTable);
    EXPECT_EQ(r.mismatches[2].name, "Unknown");

    // Without the ignore predicate the fixture is reported too.
    EXPECT_EQ(audit.audit(&t.top).mismatches.size(), 4u);

    // The satellite line adds the common set to its own: 1 + 1 registered of 2 + 2 listed.
    EXPECT_EQ(RegistryAudit::summary(r),
              (std::vector<std::string>{
                  "registered 3 of 3 classes (engine)",
                  "registered 2 of 4 classes (satellite)",
                  "registered 1 of 2 classes (center)",
              }));
}

TEST(RegistryAudit, DamagedTreeEndsTheWalk) {
    FixtureTree t;
    // Both loops lead to records already visited, so the child list is cut there. The test would
    // hang if the audit followed them; Root, Good and WrongParent are still reached and counted
    // once.
    t.satellite.mpNext = &t.wrongAttr;  // sibling loop
    t.wrongAttr.mpChild = &t.root;  // and a loop back up
    RegistryAudit audit;
    audit.loadText(kFixtureTable);
    const auto r = audit.audit(&t.top);
    EXPECT_EQ(r.registered[0], 3u);
}

// The twin is hung in as the last child of Root, after TestFixture, so the first Good has been
// seen by the time the walk gets to it.
TEST(RegistryAudit, DuplicateLiveNameIsReported) {
    FixtureTree t;
    VxDTI twin{"Good", nullptr, 8, 0, 0, 0};
    t.fixture.mpNext = &twin;
    twin.mpParent = &t.root;
    RegistryAudit audit;
    audit.loadText(kFixtureTable);
    const auto r = audit.audit(&t.top);
    bool found = false;
    for (const auto& m : r.mismatches) found |= m.kind == RegistryMismatch::Kind::RegisteredTwice && m.name == "Good";
    EXPECT_TRUE(found) << describeAll(r);
}

TEST(RegistryAudit, MalformedLinesAreReportedAndSkipped) {
    struct Case {
        // A std::string and not a char pointer, because one case contains a zero byte and needs
        // its explicit length of 21.
        std::string line;
        const char* error;  // expected in the message
    };
    const Case cases[] = {
        {"engine\tA\tVxObject", "found 3"},
        {"engine\tA\tVxObject\t0\textra", "found 5"},
        {"engine A VxObject 0", "found 1"},
        {"game\tA\tVxObject\t0", "unknown set 'game'"},
        {"\tA\tVxObject\t0", "unknown set ''"},
        {"engine\t\tVxObject\t0", "bad class name"},
        {"engine\tA B\tVxObject\t0", "bad class name"},
        {"engine\tA\tVx Object\t0", "bad parent name"},
        {"engine\tA\tVxObject\t4", "not 0-3"},
        {"engine\tA\tVxObject\t01", "not 0-3"},
        {"engine\tA\tVxObject\t", "not 0-3"},
        {"engine\tA\tVxObject\t-1", "not 0-3"},
        {"engine\tA\tA\t0", "its own parent"},
        {std::string("engine\tA\0B\tVxObject\t0", 21), "bad class name 'A\\x00B'"},
        {"engine\tVxObject\t\t1", "already listed on line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RegistryAudit audit;
        audit.loadText("engine\tVxObject\t\t1\r\n\n# comment\n" + c.line + "\nengine\tZ\tVxObject\t0");
        ASSERT_EQ(audit.loadErrors().size(), 1u);
        EXPECT_EQ(audit.loadErrors()[0].rfind("line 4: ", 0), 0u) << audit.loadErrors()[0];
        EXPECT_NE(audit.loadErrors()[0].find(c.error), std::string::npos) << audit.loadErrors()[0];
        // The good lines around it, one with CRLF and one without a final newline, stay.
        ASSERT_EQ(audit.entries().size(), 2u);
        EXPECT_EQ(audit.entries()[0].name, "VxObject");
        EXPECT_EQ(audit.entries()[0].attr, 1u);
        EXPECT_EQ(audit.entries()[1].name, "Z");
    }
}

TEST(RegistryAudit, UnreadableOrBinaryTable) {
    RegistryAudit audit;
    EXPECT_FALSE(audit.loadFile("/nonexistent/classes.tsv"));
    EXPECT_EQ(audit.loadErrors().size(), 1u);
    EXPECT_TRUE(audit.entries().empty());

    std::string junk(4096, '\0');
    // 131 is odd, so every run of 256 bytes holds each byte value once. That gives one tab between
    // two newlines, hence never the four fields an entry needs.
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 131u + 7u) & 0xFF);
    audit.loadText(junk);
    EXPECT_TRUE(audit.entries().empty());
    EXPECT_FALSE(audit.loadErrors().empty());
    // Even if all 60 bytes shown were escaped, the text with its prefix stays below 300
    // characters.
    for (const auto& e : audit.loadErrors()) EXPECT_LT(e.size(), 300u);
}

}  // namespace

// This program names no engine class in its code, yet the engine's
// registrations must all have been linked in.
TEST(RegistryAuditLinking, UnreferencedClassesAreStillRegistered) {
    for (const char* name : {"VxBlockAllocator", "VxDefaultAllocator", "VxAllocator"}) {
        const VxDTI* dti = VxDTI::findByName(name);
        ASSERT_NE(dti, nullptr) << name;
        // The id must lead back to the very same record, so two classes sharing an id would be
        // noticed for these names.
        EXPECT_EQ(VxDTI::findById(dti->mId), dti);
    }
}
