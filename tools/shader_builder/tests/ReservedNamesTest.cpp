#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "engine/render/shader/rShader2.h"
#include "testing/ShaderFixture.h"
#include "tools/shader_builder/ShaderSource.h"
#include "tools/shader_builder/tests/BuildHelpers.h"

using shaderbuild::nameHash;
using shaderbuild::Sources;
using namespace shaderbuildtest;

namespace {

u32 hashAt(const std::map<u32, std::string>& names, u32 index) { return nameHash(names.at(index)); }

TEST(ReservedNames, IdsAndKeyWordsChooseTheNames) {
    // Slot 10 has a fixed hash; 11 is tied to it by a key word; 20 and 21
    // are tied to each other only; 30 stands alone with an id.
    Sources s;
    std::string error;
    ASSERT_TRUE(s.parse("a.txt",
                        "reserve 10 FSlot hash=0x12345\n"
                        "reserve 11 FVariant\n"
                        "reserve 20-21 FFree\n"
                        "reserve 30 TTechnique id=0xA583B01E\n"
                        "keyword 10 0xABCDE00B\n"
                        "keyword 20 0x1234F015\n"
                        "keyword 20 0x00014\n"  // the slot at its own default: its bare index
                        "function FSlot\n  glsl\nvoid FSlot() {}\n  endglsl\nend\n"
                        "texture FFree21\nend\n",
                        &error))
        << error;
    ASSERT_TRUE(s.resolve(&error)) << error;
    const std::map<u32, std::string> names = s.reservedNames();
    EXPECT_EQ(hashAt(names, 10), 0x12345u);
    EXPECT_EQ(names.at(10).rfind("FSlot_", 0), 0u) << names.at(10);
    EXPECT_EQ(hashAt(names, 11) ^ hashAt(names, 10), 0xABCDEu);
    EXPECT_EQ(names.at(20), "FFree20");  // the lowest index of a free group keeps its name
    EXPECT_EQ(hashAt(names, 21) ^ hashAt(names, 20), 0x1234Fu);
    EXPECT_EQ(hashAt(names, 30), 0xA583Bu);

    // Declared objects go to their index under the table's name; the
    // sources keep naming them as written.
    const shaderbuild::Object* slot = s.find("FSlot");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->mIndex, 10u);
    EXPECT_EQ(slot->mPackageName, names.at(10));
    EXPECT_EQ(s.find(names.at(10)), slot);
    EXPECT_EQ(s.idOf("FSlot"), 0x1234500Au);
    EXPECT_EQ(s.find("FFree21")->mIndex, 21u);
    std::vector<u8> bytes;
    ASSERT_TRUE(shaderbuild::writePackage(s, &bytes, &error)) << error;
    rShader2 package;
    ASSERT_TRUE(package.loadFromMemory(bytes.data(), static_cast<u32>(bytes.size())));
    EXPECT_EQ(std::string(package.getObject(10).name()), names.at(10));
}

TEST(ReservedNames, ContradictionsAndStrayKeyWordsAreRefusedWithTheirLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"reserve 10 A\nkeyword 10 0x00001005\n",
         "a.txt:2: key word 0x00001005 names index 5, which the table does not"},
        {"reserve 1 A\nkeyword 1 0x00005001\n", "a.txt:2: key word 0x00005001 binds slot 1 to itself"},
        {"reserve 1 A\nreserve 2 B\nkeyword 1 0x00005002\nkeyword 2 0x00006001\n",
         "a.txt:4: key word 0x00006001 contradicts"},
        {"reserve 1 A hash=0x1\nreserve 2 B hash=0x2\nkeyword 1 0x00005002\n", "a.txt:2: the hash of B (index 2)"},
        {"reserve 3 A id=0x12345004\n", "a.txt:1: id 0x12345004 is not one of index 3"},
        {"reserve 5-7 P\nreserve 7 Q\n", "a.txt:2: index 7 reserved twice"},
        {"reserve 7-5 P\n", "a.txt:1: expected: reserve"},
        {"reserve 5-7 P hash=0x1\n", "a.txt:1: expected: reserve"},
        {"keyword 0 0x1\n", "a.txt:1: expected: keyword"},
        {"reserve 1 A hash=0x5\nreserve 2 B hash=0x5\n", "a.txt:2: name hash of"},
    };
    for (const auto& c : cases) {
        Sources s;
        std::string error;
        const bool ok = s.parse("a.txt", c.text, &error) && s.resolve(&error);
        EXPECT_FALSE(ok) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << "\n" << error;
    }
}

// Every id and key word the content's table gives holds for the names the
// build chose.
TEST(ReservedNames, TheContentTableHoldsEveryIdAndKeyWord) {
    Sources s;
    std::string error;
    ASSERT_TRUE(resolveAll(contentSources(), &s, &error)) << error;
    const std::map<u32, std::string> names = s.reservedNames();
    u32 ids = 0, keywords = 0;
    for (const auto& [file, text] : contentSources()) {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string kind, a, b, c;
            words >> kind >> a >> b >> c;
            if (kind == "keyword") {
                const u32 slot = static_cast<u32>(std::stoul(a)), word = static_cast<u32>(std::stoul(b, nullptr, 16));
                const u32 function = word & 0xFFF;
                EXPECT_EQ((hashAt(names, function) ^ hashAt(names, slot)) << 12 | function, word) << line;
                ++keywords;
            } else if (kind == "reserve" && c.rfind("id=", 0) == 0) {
                const u32 id = static_cast<u32>(std::stoul(c.substr(3), nullptr, 16));
                EXPECT_EQ(hashAt(names, id & 0xFFF) << 12 | (id & 0xFFF), id) << line;
                ++ids;
            } else if (kind == "reserve" && c.rfind("hash=", 0) == 0) {
                EXPECT_EQ(hashAt(names, static_cast<u32>(std::stoul(a))), std::stoul(c.substr(5), nullptr, 16)) << line;
            }
        }
    }
    EXPECT_GT(ids, 0u);
    EXPECT_GT(keywords, 0u);
    // A slot whose key words the renderer forms with a fixed mask: the
    // screen colour slot (997) and the shadow-receive slot (1375).
    EXPECT_EQ(hashAt(names, 997), 0x95184u);
    EXPECT_EQ(hashAt(names, 1375), 0xEA1ACu);
}

class ReservedReference : public shadertest::ShaderFixture {};

// A reference rule names its functions as the sources do; the package
// carries the names the table gave them, so the rule still finds them.
TEST_F(ReservedReference, ReferenceRulesNameTheFunctionsByTheirPackageNames) {
    Sources s;
    std::string error;
    const char* const text = "reserve 10 FSlot hash=0x12345\n"
                             "reserve 11 FVariant\n"
                             "keyword 10 0xABCDE00B\n"
                             "function FSlot\nend\nfunction FVariant\nend\n"
                             "function FReference\n  annotation ReferenceTarget \"FSlot=FVariant\"\nend\n";
    ASSERT_TRUE(s.parse("a.txt", text, &error) && s.resolve(&error)) << error;
    std::vector<u8> bytes;
    ASSERT_TRUE(shaderbuild::writePackage(s, &bytes, &error)) << error;
    ASSERT_TRUE(tree.write("nativeDX11/system/shader/ShaderPackage.mfx", std::string(bytes.begin(), bytes.end())));
    shader = new sShader2(sShader2::kDefaultPath, false);
    ASSERT_EQ(shader->getReferenceRuleCount(), 1u);
    const sShader2::ReferenceRule& rule = shader->getReferenceRule(0);
    EXPECT_EQ(rule.mSlot, 10u);
    EXPECT_EQ(rule.mTrigger, 0xABCDE00Bu);  // the key word of the table
}

TEST(ReservedNames, NamesForAHashAreFoundForEveryHash) {
    // Spot checks across the range, and the same answer every time.
    for (u32 hash = 0; hash < 0x100000; hash += 0x1357) {
        const std::string name = shaderbuild::nameForHash("FName", hash);
        ASSERT_FALSE(name.empty()) << hash;
        EXPECT_EQ(nameHash(name), hash) << name;
        EXPECT_EQ(shaderbuild::nameForHash("FName", hash), name);
    }
    EXPECT_TRUE(shaderbuild::nameForHash("FName", 0x100000).empty());
}

}  // namespace
