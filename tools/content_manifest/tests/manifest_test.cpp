/*
 * Follows requests from code text to verdict: rules are parsed, small source strings gathered,
 * requests written as manifest text and read back, then checked against a Provided. The gathering
 * tests share one rule set and compare whole listings or error texts, so class, path and line
 * number are all pinned. The check tests build archives in memory with rArchiveWriter; the last
 * one also writes a folder tree to disk, because scanFolder needs real files.
 */
#include <gtest/gtest.h>

#include "engine/core/rArchive.h"
#include "engine/core/rArchiveWriter.h"
#include "engine/gui/rGUI.h"
#include "engine/model/rModel.h"
#include "testing/TempTree.h"
#include "tools/content_manifest/Manifest.h"

namespace {

manifest::Rules rules() {
    manifest::Rules r;
    std::string error;
    EXPECT_TRUE(manifest::parseRules("fragment \\gui\\ rGUI   # layouts\n"
                                     "path st\\map\\map1 rQelMap\n"
                                     "call loadModelResource rModel\n"
                                     "ignore SOFTWARE\\Keys\n",
                                     "rules.txt", &r, &error))
        << error;
    return r;
}

// Gathers under the fixed name a.cpp, which the expected places below rely on, and writes one
// "CLASS PATH FILE:LINE" line per request in the order found, neither sorted nor merged. Errors
// reach only a caller that passes a vector; otherwise they go to local and are dropped.
std::string gathered(const std::string& source, std::vector<std::string>* errors = nullptr) {
    std::vector<manifest::Request> out;
    std::vector<std::string> local;
    manifest::gatherSource(source, "a.cpp", rules(), &out, errors ? errors : &local);
    std::string text;
    for (const auto& r : out) text += r.mClass + " " + r.mPath + " " + r.mWhere + "\n";
    return text;
}

// What the gatherer reads from code: each case a source and its requests.
TEST(Gather, ReadsPathsAndTheirClassesFromCode) {
    // The sources are escaped twice: "st\\\\car" here is "st\\car" in the gathered text, which
    // stands for the path st\car. The expected strings are escaped once. An empty expected string
    // means that no request may come out.
    struct Case {
        const char* what;
        const char* source;
        const char* expected;
    } cases[] = {
        {"a fragment rule", "open(\"st\\\\cmn\\\\gui\\\\navi\");", "rGUI st\\cmn\\gui\\navi a.cpp:1\n"},
        {"an exact path before the statement", "x = get(&rOther::DTI,\n \"st\\\\map\\\\map1\");",
         "rQelMap st\\map\\map1 a.cpp:2\n"},
        {"the class the statement names, nearest before",
         "a(&rModel::DTI, \"c\\\\m\"); b(&rCameraList::DTI, \"c\\\\k\");",
         "rModel c\\m a.cpp:1\nrCameraList c\\k a.cpp:1\n"},
        {"a lookup template", "auto* m = qelLookUp<rMotionList>(\"c\\\\walk\");", "rMotionList c\\walk a.cpp:1\n"},
        {"a call rule", "loadModelResource(\"st\\\\car\");", "rModel st\\car a.cpp:1\n"},
        {"a constant, classed where it is used",
         "constexpr const char* kBox = \"chr\\\\box\";\nvoid f() { use(get(&rModel::DTI, kBox)); }",
         "rModel chr\\box a.cpp:1\n"},
        {"a table, classed where it is used",
         "const char* const kT[2] = {\"a\\\\b\",\n \"a\\\\c\"};\nvoid f(int i) { qelLookUp<rModel>(kT[i]); }",
         "rModel a\\b a.cpp:1\nrModel a\\c a.cpp:2\n"},
        {"a format through the tables of its arguments",
         "static const char* const kN[2] = {\"ann\", \"bo\"};\n"
         "snprintf(p, sizeof p, \"st\\\\%s\\\\gui\\\\%s_m\", kN[c], kN[c]);",
         "rGUI st\\ann\\gui\\ann_m a.cpp:2\nrGUI st\\bo\\gui\\bo_m a.cpp:2\n"},
        {"comments, plain texts, escapes and ignored literals",
         "// \"st\\\\gui\\\\x\"\n/* \"st\\\\gui\\\\y\" */ log(\"no path\"); f(\"\\\\\\\\.\\\\%s\"); "
         "g(\"SOFTWARE\\\\Keys\");"
         " h('\"'); i(\"\\\\%3u\");",
         ""},
    };
    // The whole listing is compared, so an extra request or another order fails too. In the format
    // case both conversions are passed kN[c], and the result pairs each name with itself: ann with
    // ann and bo with bo, two requests instead of the four of a free combination. A literal in a
    // constant or table keeps the line where it is written, not the line of its use.
    for (const Case& c : cases) EXPECT_EQ(gathered(c.source), c.expected) << c.what;
}

TEST(Gather, NamesWhatItCannotPlace) {
    std::vector<std::string> errors;
    // One failure per line: a path that no rule or statement classes, a numeric conversion, and a
    // %s whose argument is no known string table.
    gathered("f(\"st\\\\x\");\nsnprintf(p, 9, \"st\\\\%02d\", n);\nsnprintf(p, 9, \"st\\\\%s\", name);", &errors);
    // ASSERT, because the lines below index the vector and would read past its end if fewer errors
    // came back.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("a.cpp:1: st\\x: no rule"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("a.cpp:2:"), std::string::npos) << errors[1];
    EXPECT_NE(errors[1].find("numeric"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("a.cpp:3:"), std::string::npos) << errors[2];

    manifest::Rules r;
    std::string error;
    // The first line is a good rule and the second lacks its class, so the reported number must be
    // 2, counted from 1.
    EXPECT_FALSE(manifest::parseRules("fragment a rB\nfragment onlyone\n", "rules.txt", &r, &error));
    // rfind with position 0 can match only at the start, so this tests that the error begins with
    // the place.
    EXPECT_EQ(error.rfind("rules.txt:2:", 0), 0u) << error;
}

TEST(Gather, ManifestTextRoundTrips) {
    // st\a is requested twice and out of order with st\b. The text must come out sorted, with
    // a.cpp:1 kept for st\a because it stands before c.cpp:9 in the input.
    std::vector<manifest::Request> in = {
        {"rGUI", "st\\b", "b.cpp:3"}, {"rGUI", "st\\a", "a.cpp:1"}, {"rGUI", "st\\a", "c.cpp:9"}};
    const std::string text = manifest::formatManifest(in);
    EXPECT_EQ(text, "rGUI st\\a a.cpp:1\nrGUI st\\b b.cpp:3\n");
    std::vector<manifest::Request> out;
    std::string error;
    ASSERT_TRUE(manifest::parseManifest(text, &out, &error));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].mPath, "st\\b");
    // A line without its place is refused.
    EXPECT_FALSE(manifest::parseManifest("rGUI st\\a\n", &out, &error));
}

// The check against a folder: archive members of the class, loose files of
// the class's extension; the list of paths not yet provided only shrinks.
TEST(Check, FailsOnUnlistedMissingAndOnListedProvided) {
    rArchiveWriter writer(rArchive::MAGIC_ARC);
    const u8 bytes[4] = {1, 2, 3, 4};
    // The member is added as Cmn and looked up below as cmn, so matching must not depend on case.
    ASSERT_TRUE(writer.add(&rGUI::DTI, "st\\Cmn\\gui\\navi", bytes, 4));
    std::vector<u8> arc;
    ASSERT_TRUE(writer.build(&arc));
    manifest::Provided provided;
    ASSERT_TRUE(provided.addArchive(arc));
    // Bytes that are no archive are refused, and the lookups below show that the members added
    // before are still there.
    EXPECT_FALSE(provided.addArchive({1, 2, 3}));
    // Loose files are added with '/' and an extension, while requests use backslashes and none;
    // has() must bridge the two.
    provided.addFile("st/sys/gui/boot.gui");
    provided.addFile("st/sys/gui/wrong.tex");

    EXPECT_TRUE(provided.has("rGUI", "st\\cmn\\gui\\navi"));
    EXPECT_TRUE(provided.has("rGUI", "st\\sys\\gui\\boot"));
    EXPECT_FALSE(provided.has("rGUI", "st\\sys\\gui\\wrong")) << "a loose file of another class's extension";
    EXPECT_FALSE(provided.has("rModel", "st\\cmn\\gui\\navi")) << "a member of another class";

    const std::vector<manifest::Request> requests = {{"rGUI", "st\\cmn\\gui\\navi", "a.cpp:1"},
                                                     {"rGUI", "st\\sys\\gui\\boot", "a.cpp:2"},
                                                     {"rGUI", "st\\gone", "a.cpp:3"},
                                                     {"rGUI", "st\\later", "a.cpp:4"}};
    std::vector<std::string> problems;
    u32 have = 0, listed = 0;
    // navi and boot have content, gone and later are listed, so all four requests are accounted
    // for: 2 provided and 2 listed. The "# next" must not become part of the path.
    EXPECT_TRUE(
        manifest::check(requests, provided, "rGUI st\\gone\nrGUI st\\later # next\n", &problems, &have, &listed));
    EXPECT_EQ(have, 2u);
    EXPECT_EQ(listed, 2u);

    // Emptied so that the count and the indices below belong to the second check alone.
    problems.clear();
    // Here navi is listed though provided, gone is missing and unlisted, and old is listed though
    // nothing requests it. Only later is in order, which leaves three problems, with the stale
    // list entry reported last.
    EXPECT_FALSE(manifest::check(requests, provided, "rGUI st\\cmn\\gui\\navi\nrGUI st\\later\nrGUI st\\old\n",
                                 &problems, &have, &listed));
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("now provided"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("no content for rGUI st\\gone (requested at a.cpp:3)"), std::string::npos)
        << problems[1];
    EXPECT_NE(problems[2].find("no longer requested: rGUI st\\old"), std::string::npos) << problems[2];
}

// A mode that looks its things up among the loaded archives only: its
// requests are marked, keep the mark through the manifest text, and only an
// archive member serves them; a loose file at the same path does not.
TEST(Check, ALookupAmongArchivesWantsAMember) {
    manifest::Rules r = rules();
    std::string error;
    ASSERT_TRUE(manifest::parseRules("archived modes/uJp\n", "rules.txt", &r, &error)) << error;
    const std::string source = "load(&rModel::DTI, \"st\\\\stage\");\nload(&rModel::DTI, \"st\\\\loose\");";
    std::vector<manifest::Request> found;
    std::vector<std::string> errors;
    // The same text is gathered under two names, and only the first holds modes/uJp. Both calls
    // append to found, so requests 0 and 1 carry the mark and 2 and 3 do not.
    manifest::gatherSource(source, "game/modes/uJpStage.cpp", r, &found, &errors);
    manifest::gatherSource(source, "game/modes/uOther.cpp", r, &found, &errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(found.size(), 4u);
    EXPECT_TRUE(found[0].mArchived && found[1].mArchived);
    EXPECT_FALSE(found[2].mArchived || found[3].mArchived);

    // One line a path, archived when any of its requests is.
    const std::string text = manifest::formatManifest(found);
    // Four requests merge into two lines. The mark survives although the requests from uOther.cpp
    // lack it, and loose sorts before stage although it comes second in the source.
    EXPECT_EQ(text,
              "rModel st\\loose game/modes/uJpStage.cpp:2 archived\n"
              "rModel st\\stage game/modes/uJpStage.cpp:1 archived\n");
    std::vector<manifest::Request> requests;
    ASSERT_TRUE(manifest::parseManifest(text, &requests, &error)) << error;
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].mArchived && requests[1].mArchived);
    // The optional fourth word may only be "archived".
    EXPECT_FALSE(manifest::parseManifest("rModel st\\a a.cpp:1 loose\n", &requests, &error));

    rArchiveWriter writer(rArchive::MAGIC_ARC);
    const u8 bytes[4] = {1, 2, 3, 4};
    ASSERT_TRUE(writer.add(&rModel::DTI, "st\\stage", bytes, 4));
    std::vector<u8> arc;
    ASSERT_TRUE(writer.build(&arc));
    manifest::Provided provided;
    ASSERT_TRUE(provided.addArchive(arc));
    // stage exists both as a member and as a loose file, loose only as a file. With an empty
    // missing list, the check must count stage and report loose.
    provided.addFile("st/stage.mod");
    provided.addFile("st/loose.mod");
    std::vector<std::string> problems;
    u32 have = 0, listed = 0;
    EXPECT_FALSE(manifest::check(requests, provided, "", &problems, &have, &listed));
    EXPECT_EQ(have, 1u);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("no content for rModel st\\loose in an archive"), std::string::npos) << problems[0];
    EXPECT_TRUE(provided.has("rModel", "st\\loose")) << "the loose file still serves a plain request";
}

// A program loads its own archives only: the check of one program's
// requests finds nothing in the other's archive folder, while the loose
// files and its own archives still serve it.
TEST(Check, AnotherProgramsArchivesServeNothing) {
    // Returns the bytes of an archive with a single rModel member at the given path, as a string
    // so that dir.write can take it like plain text.
    const auto archiveOf = [](const char* path) {
        rArchiveWriter writer(rArchive::MAGIC_ARC);
        const u8 bytes[4] = {1, 2, 3, 4};
        EXPECT_TRUE(writer.add(&rModel::DTI, path, bytes, 4));
        std::vector<u8> arc;
        EXPECT_TRUE(writer.build(&arc));
        return std::string(arc.begin(), arc.end());
    };
    testing_fs::TempTree dir;
    ASSERT_TRUE(dir.write("arch/ct/mine.arc", archiveOf("chr\\mine")));
    ASSERT_TRUE(dir.write("arch/st/theirs.arc", archiveOf("chr\\theirs")));
    ASSERT_TRUE(dir.write("chr/loose.mod", "x"));
    // A trailing slash must make no difference to which folder is left out.
    for (const char* without : {"arch/st", "arch/st/"}) {
        // A fresh object each round, so that no content from the round before can answer the
        // lookups.
        manifest::Provided provided;
        std::vector<std::string> errors;
        provided.scanFolder(dir.root(), &errors, {without});
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_TRUE(provided.has("rModel", "chr\\mine")) << without;
        EXPECT_TRUE(provided.has("rModel", "chr\\loose")) << without;
        EXPECT_FALSE(provided.has("rModel", "chr\\theirs")) << without;
    }
    // The counterpart: with nothing left out, theirs is found, which proves that its archive reads
    // and that the misses above come from the exclusion.
    manifest::Provided all;
    std::vector<std::string> errors;
    all.scanFolder(dir.root(), &errors);
    EXPECT_TRUE(all.has("rModel", "chr\\theirs")) << "every archive serves without a folder left out";
}

}  // namespace
