// The scene sources of the content build into resources that their readers
// load, in their archives and as loose files; a source with a mistake is
// refused naming its file and line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/base/VxBytes.h"
#include "engine/core/VxDTI.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/gui/rScheduler.h"
#include "engine/render/shader/sShader2.h"
#include "engine/scene/rCameraList.h"
#include "game/satellite/dice/rQelResourceCourse.h"
#include "tools/scene_content/SceneContent.h"

namespace {

namespace fs = std::filesystem;

// Runs scene sources through scenecontent::build and checks the outcome with the engine's and the
// game's own readers. Some tests take the sources of the content folder and load the built files
// through sResource, so those files must have been built beforehand. Others supply short sources
// from memory and read the returned bytes directly, or compare the error text. Resources obtained
// from sResource are released after use, an archive after the members looked up in it.
bool readText(const fs::path& path, std::string* out) {
    // Binary mode keeps line ends as they stand in the file.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

// Names in a scene are relative to the content source folder, so the folder is put in front here.
// A missing file gives false, which the builder reports as a source it cannot read.
scenecontent::SourceReader contentReader() {
    return
        [](const std::string& name, std::string* text) { return readText(fs::path(QEL_CONTENT_SOURCE) / name, text); };
}

std::vector<fs::path> sceneSources() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(fs::path(QEL_CONTENT_SOURCE) / "scene"))
        if (e.path().extension() == ".txt") out.push_back(e.path());
    // Directory iteration has no specified order; sorting keeps the order of the scenes the same
    // from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(SceneContent, EveryBuiltResourceLoadsThroughItsReader) {
    const std::vector<fs::path> scenes = sceneSources();
    // With no scenes the loop below would run zero times and the test would pass without checking
    // a thing.
    ASSERT_FALSE(scenes.empty());
    for (const fs::path& scene : scenes) {
        SCOPED_TRACE(scene.filename().string());
        std::string text, error;
        ASSERT_TRUE(readText(scene, &text));
        // The output serves here as the list of classes, paths and archive name to look for. What
        // gets loaded below are the built files on disk, not these bytes.
        scenecontent::Output out;
        ASSERT_TRUE(scenecontent::build(text, scene.filename().string(), contentReader(), 0, &out, &error)) << error;

        // Loose: each file read by its class's loader (the materials under
        // the built shader package they are made for).
        {
            // This manager and its shader live only inside the braces. The archive check below
            // starts with new ones, so a resource loaded loose here cannot stand in for a member
            // of the archive.
            sResource resources;
            resources.setRootDirectory(fs::path(QEL_CONTENT_NATIVE).parent_path().c_str());
            sShader2 shader(sShader2::kDefaultPath, false);
            // Zero is the stamp that stands for no package, so this stops the test early when
            // there is no built shader package to load the materials under.
            ASSERT_NE(shader.getStamp(), 0u);
            for (const scenecontent::Resource& r : out.mResources) {
                SCOPED_TRACE(r.mPath);
                cResource* res = resources.getResource(r.mClass, r.mPath.c_str(), sResource::REQ_LOAD_NOW);
                ASSERT_NE(res, nullptr);
                EXPECT_TRUE(res->isLoaded());
                resources.releaseResource(res);
            }
        }
        // A scene without an archive record has loose files only, and is done at this point.
        if (out.mArchive.empty()) continue;
        // In the archive: every member loaded with it (a screen archive of
        // the same name adds its screens to the scene's members).
        sResource resources;
        resources.setRootDirectory(fs::path(QEL_CONTENT_NATIVE).parent_path().c_str());
        sShader2 shader(sShader2::kDefaultPath, false);
        cResource* arc = resources.getResource(&rArchive::DTI, out.mArchive.c_str(), sResource::REQ_LOAD_NOW);
        ASSERT_NE(arc, nullptr);
        ASSERT_TRUE(arc->isLoaded());
        // At least, not exactly: the archive may hold more than the scene put in.
        EXPECT_GE(static_cast<rArchive*>(arc)->getResourceNum(), out.mResources.size());
        for (const scenecontent::Resource& r : out.mResources) {
            SCOPED_TRACE(r.mPath);
            // A lookup, where the loose check asked for a load: the member has to be present
            // already because the archive brought it in.
            cResource* res = resources.getResource(r.mClass, r.mPath.c_str(), sResource::REQ_LOOKUP);
            ASSERT_NE(res, nullptr);
            EXPECT_TRUE(res->isLoaded());
            resources.releaseResource(res);
        }
        // Released only after the loop, so the archive is held while its members are looked up.
        resources.releaseResource(arc);
    }
}

TEST(SceneContent, TheSameSourcesGiveTheSameBytes) {
    for (const fs::path& scene : sceneSources()) {
        std::string text, error;
        ASSERT_TRUE(readText(scene, &text));
        scenecontent::Output a, b;
        // Both builds get the same text, name, reader and stamp, so a difference can come only
        // from the builder itself, for example from memory it left unset or an unstable order.
        ASSERT_TRUE(scenecontent::build(text, "s", contentReader(), 7, &a, &error)) << error;
        ASSERT_TRUE(scenecontent::build(text, "s", contentReader(), 7, &b, &error)) << error;
        // Asserted before the loop, which indexes b by the count of a.
        ASSERT_EQ(a.mResources.size(), b.mResources.size());
        for (size_t i = 0; i < a.mResources.size(); ++i) EXPECT_EQ(a.mResources[i].mBytes, b.mResources[i].mBytes);
    }
}

template <class R>
bool loadBytes(R* r, std::vector<u8> bytes) {
    // The stream wants a mutable pointer, which is why the bytes are taken by value: a const
    // resource's bytes can be passed without a cast.
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return r->load(&s);
}

// The board's camera follows the course: frame i looks at square i from
// above it, and the course runs from its start to its goal.
TEST(SceneContent, TheBoardCameraLooksAtEverySquareOfTheCourse) {
    // Three records that share one course source. The last two numbers put the eye 6 above the
    // square and 8 behind it.
    const char* scene = "course a\\course c.txt\n"
                        "nodes a\\node c.txt\n"
                        "boardcamera a\\cam c.txt 6 8\n";
    auto read = [](const std::string& name, std::string* text) {
        // Any other name is refused, so the build succeeds only if it asks for the source exactly
        // as the records name it.
        if (name != "c.txt") return false;
        *text = "areas 3 2 0 0\nstart 1 0 2\nrun 1 0 0 0 2\nrun 3 2 0 2 0\nrun 1 1 0 0 -2\n";
        return true;
    };
    scenecontent::Output out;
    std::string error;
    ASSERT_TRUE(scenecontent::build(scene, "s.txt", read, 0, &out, &error)) << error;
    // The resources come out in the order of their records: course, nodes, camera. The indexes
    // below rely on it.
    ASSERT_EQ(out.mResources.size(), 3u);
    rQelResourceCourse course;
    rQelResourceNode nodes;
    rCameraList camera;
    ASSERT_TRUE(loadBytes(&course, out.mResources[0].mBytes));
    ASSERT_TRUE(loadBytes(&nodes, out.mResources[1].mBytes));
    ASSERT_TRUE(loadBytes(&camera, out.mResources[2].mBytes));
    // The runs give 1 + 3 + 1 = 5 squares, which matches the areas' 3 + 2.
    EXPECT_EQ(course.getStoredTotal(), 5u);
    EXPECT_EQ(course.getArea1Squares(), 3u);
    // The kinds follow the runs: square 0 has kind 0, squares 1 to 3 have kind 2 and square 4 has
    // kind 1.
    EXPECT_EQ(course.getPanelId(0), 0);
    EXPECT_EQ(course.getPanelId(2), 2);
    EXPECT_EQ(course.getPanelId(4), 1);
    ASSERT_EQ(camera.getCutCount(), 1u);
    const rCameraList::Cut cut = camera.getCut(0);
    // One frame a square, so frame numbers serve as square numbers below.
    ASSERT_EQ(cut.getFrameCount(), 5u);
    // Square 2: one step of (2, 0) past square 1, which stands one step of
    // (0, 2) past the start; it faces +x, so the eye stands 8 behind on x.
    const VxVector4 square2 = nodes.getPosition(2);
    // In (x, z), square 0 stands on the start at (1, 2), square 1 at (1, 4) and square 2 at (3,
    // 4). A run's step thus leads from its square on to the next one, not into the square from the
    // one before.
    EXPECT_FLOAT_EQ(square2.x, 3.0f);
    EXPECT_FLOAT_EQ(square2.z, 4.0f);
    // The angle is in degrees; a step of (2, 0), along +x, gives 90.
    EXPECT_NEAR(nodes.getMoveAngle(2), 90.0f, 1e-4f);
    for (u32 i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const VxVector4 p = nodes.getPosition(i);
        const VxVector4 t = cut.getTarget(static_cast<f32>(i));
        const VxVector4 e = cut.getPosition(static_cast<f32>(i));
        EXPECT_NEAR(t.x, p.x, 1e-3f);
        EXPECT_NEAR(t.z, p.z, 1e-3f);
        EXPECT_NEAR(e.y, p.y + 6.0f, 1e-3f);
        // The course turns, so the eye is behind along a different axis from run to run. The
        // horizontal distance is 8 whichever way the square faces.
        EXPECT_NEAR(std::hypot(e.x - p.x, e.z - p.z), 8.0f, 1e-3f);
    }
    // The distance alone would also hold for an eye in front of the square. This settles the side:
    // x is 3 - 8 = -5, not 3 + 8 = 11.
    EXPECT_NEAR(cut.getPosition(2.0f).x, 3.0f - 8.0f, 1e-3f);
}

// The effect lists built from effect sources hold their generators: every
// entry of the kind the source names, its texture and its animation found
// in the scene's archive.
TEST(SceneContent, EffectSourcesGiveListsOfGenerators) {
    std::string text, error;
    ASSERT_TRUE(readText(fs::path(QEL_CONTENT_SOURCE) / "scene" / "cmn_close.txt", &text));
    scenecontent::Output out;
    ASSERT_TRUE(scenecontent::build(text, "cmn_close.txt", contentReader(), 0, &out, &error)) << error;
    sResource resources;
    resources.setRootDirectory(fs::path(QEL_CONTENT_NATIVE).parent_path().c_str());
    // The build above supplies the archive's path; the lists examined below come from the built
    // archive on disk.
    cResource* arc = resources.getResource(&rArchive::DTI, out.mArchive.c_str(), sResource::REQ_LOAD_NOW);
    ASSERT_NE(arc, nullptr);
    struct Case {
        const char* path;
        std::vector<u32> kinds;
    };
    // One number for each expected generator, in the list's order. The empty case is a list
    // without generators, which must still be found and report a count of zero.
    const Case cases[] = {
        {"eff\\cmn\\efl\\ef_c_hit_nm", {0}},
        {"eff\\cmn\\efl\\ef_c_pk00_nm", {19}},
        {"eff\\cmn\\efl\\ef_c_bk01_hit00", {0, 0}},
        {"eff\\cmn\\efl\\ef_c_dice00", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto* list = static_cast<rEffectList*>(resources.getResource(&rEffectList::DTI, c.path, sResource::REQ_LOOKUP));
        ASSERT_NE(list, nullptr);
        // Asserted, since the loop below asks for an entry for each expected kind.
        ASSERT_EQ(list->getListNum(), c.kinds.size());
        for (u32 i = 0; i < c.kinds.size(); ++i) {
            const rEffectList::EntryResources* e = list->getEntry(i);
            ASSERT_NE(e, nullptr);
            // On failure the missing flags are printed in hex, to show which parts of the entry
            // were not found.
            EXPECT_TRUE(e->isComplete()) << std::hex << e->mMissingFlags;
            EXPECT_NE(e->mpTexture[0], nullptr);
            EXPECT_NE(e->mpEffectAnim, nullptr);
            // The kind is the low byte of the entry's word 1; the mask drops the other bits.
            EXPECT_EQ(list->getEntryWord(i, 1) & 0xFFu, c.kinds[i]);
        }
        resources.releaseResource(list);
    }
    // The source's colours are written AARRGGBB; the particle block keeps
    // the engine's packed colour, red in the low byte.
    auto* hit = static_cast<rEffectList*>(
        resources.getResource(&rEffectList::DTI, "eff\\cmn\\efl\\ef_c_hit_nm", sResource::REQ_LOOKUP));
    ASSERT_NE(hit, nullptr);
    // The second read below starts at 0x4C and takes four bytes, so it ends exactly at the 0x50
    // given here. A read further on needs a larger value.
    const u8* p = hit->getEntryBlock(0, 1, 0x50);
    ASSERT_NE(p, nullptr);
    // FFFFF0B0 is alpha FF, red FF, green F0, blue B0. With red in the low byte and alpha kept on
    // top, red and blue change places: FF B0 F0 FF.
    EXPECT_EQ(readLE32(p + 0x48), 0xFFB0F0FFu);  // FFFFF0B0
    EXPECT_EQ(readLE32(p + 0x4C), 0xFF40A0FFu);  // FFFFA040
    resources.releaseResource(hit);
    resources.releaseResource(arc);
}

TEST(SceneContent, AMistakeNamesItsFileAndLine) {
    const std::map<std::string, std::string> sources = {
        {"model/good.model", "joint 0 - - 1 0 0 0\npart 0\nmaterial m 1\nbox 0 0 0 0 0 1 1 1 0 0\n"},
        {"model/bad.model", "joint 0 - - 1 0 0 0\npart 0\nbox 0 0 0 0 0 1 1 1 0 0\n"},
        {"motion/bad.txt", "motion 10 0\nkey 0 0 0 0\n"},
        {"course/long.txt", "start 0 0 0\nrun 60 2 0 1 0\nrun 41 2 0 1 0\n"},
        {"course/unstarted.txt", "run 3 2 0 1 0\n"},
        {"effect/good.txt", "generator billboard\ntexture t 16 16\n"},
        {"effect/untextured.txt", "generator billboard\nsize 1\n"},
        {"effect/early.txt", "# sparks\nsize 1\n"},
        {"effect/kind.txt", "generator smoke\n"},
        {"effect/colour.txt", "generator billboard\ncolours FFFFFF\n"},
        {"effect/points.txt", "generator strip\npoints 0\n"},
        {"effect/size.txt", "generator billboard\nsize nan\n"},
        {"effect/texture.txt", "generator billboard\ntexture t 0 16\n"},
        {"effect/sizes.txt", "generator billboard\ntexture t 16 16\ngenerator strip\ntexture t 8 8\n"},
        {"texture/bad.txt", "spot 1\n"},
        {"timeline/unknown.txt", "# a unit\nunit sky uNothing 12\n"},
        {"timeline/orphan.txt", "vector sky mPos 0 0 0 0\n"},
        {"timeline/falling.txt", "unit sky uModel 12\nvector sky mPos 10 0 0 0 5 1 1 1\n"},
        {"timeline/half.txt", "unit sky uModel 12\nvector sky mPos 0 1 2\n"},
    };
    auto read = [&](const std::string& name, std::string* text) {
        auto it = sources.find(name);
        // A name that is not in the map counts as an unreadable file, which the cases with
        // none.model and none.txt depend on.
        if (it == sources.end()) return false;
        *text = it->second;
        return true;
    };
    struct Case {
        const char* scene;
        const char* where;
    };
    const Case cases[] = {
        {"# fine\nmodel a\\b model/good.model\nlamp a\\c\n", "s.txt:3: unknown record"},
        {"model a\\b model/good.model\narchive arch\\st\\x\n", "s.txt:2: the archive record comes first"},
        {"cut 10 0 0 0 0 0 1 40\n", "s.txt:1: a cut follows a camera record"},
        {"camera a\\cam\n\ntimeline a\\t 10\n", "s.txt:1: a camera list without cuts"},
        {"camera a\\cam\ncut 10 0 0 0 0 0 1 40 1 2\n", "s.txt:2: cut"},
        {"camera a\\cam\ncut 10 0 0 0 0 0 1 200\n", "s.txt:2: cut"},
        {"model a\\b model/bad.model\n", "content/model/bad.model:3: "},
        {"motions a\\b motion/bad.txt\n", "content/motion/bad.txt:2: key outside a track"},
        {"model a\\b model/none.model\n", "s.txt:1: cannot read the source"},
        {"model a\\b ../model/good.model\n", "s.txt:1: cannot read the source"},
        {"course a\\c course/long.txt\n", "content/course/long.txt:3: more than 100 squares"},
        {"nodes a\\c course/unstarted.txt\n", "content/course/unstarted.txt:1: a run follows the start"},
        {"timeline a/b 10\n", "s.txt:1: timeline <path"},
        {"timeline \\a 10\n", "s.txt:1: timeline <path"},
        {"timeline a\\b 0\n", "s.txt:1: timeline <path> <end frame"},
        {"timeline a\\b 10 20\n", "s.txt:1: cannot read the source"},
        {"timeline a\\b 10 timeline/unknown.txt\n", "content/timeline/unknown.txt:2: no unit class uNothing"},
        {"timeline a\\b 10 timeline/orphan.txt\n", "content/timeline/orphan.txt:1: no unit sky above"},
        {"timeline a\\b 10 timeline/falling.txt\n", "content/timeline/falling.txt:2: the keys' frames rise"},
        {"timeline a\\b 10 timeline/half.txt\n", "content/timeline/half.txt:2: a key is"},
        {"effect a\\b 0\n", "s.txt:1: effect <path> <frame rate"},
        {"effect a\\b 60 effect/none.txt\n", "s.txt:1: cannot read the source"},
        {"effect a\\b 60 effect/untextured.txt\n", "content/effect/untextured.txt:2: a generator without a texture"},
        {"effect a\\b 60 effect/early.txt\n", "content/effect/early.txt:2: a generator record comes first"},
        {"effect a\\b 60 effect/kind.txt\n", "content/effect/kind.txt:1: generator <billboard"},
        {"effect a\\b 60 effect/colour.txt\n", "content/effect/colour.txt:2: colours <ARGB>"},
        {"effect a\\b 60 effect/points.txt\n", "content/effect/points.txt:2: points <count 1-64>"},
        {"effect a\\b 60 effect/size.txt\n", "content/effect/size.txt:2: size <base>"},
        {"effect a\\b 60 effect/texture.txt\n", "content/effect/texture.txt:2: texture <path> <width 1-1023>"},
        {"effect a\\b 60 effect/sizes.txt\n", "content/effect/sizes.txt:4: the generators of one list draw textures"},
        {"effect a\\b 60 effect/good.txt x\n", "s.txt:1: more values"},
        {"texture a\\t texture/bad.txt\n", "content/texture/bad.txt:1: expected: spot"},
        {"texture a\\t\n", "s.txt:1: texture <path> <texture source>"},
        {"timeline a\\b 10\ntimeline a\\b 20\n", "s.txt:2: the rScheduler a\\b is made twice"},
        {"mini6 a\\b nan\n", "s.txt:1: mini6"},
        {"# nothing\n", "s.txt: a scene without resources"},
    };
    for (const Case& c : cases) {
        scenecontent::Output out;
        std::string error;
        EXPECT_FALSE(scenecontent::build(c.scene, "s.txt", read, 0, &out, &error)) << c.scene;
        // Only the beginning is compared, over the length of the expected text, so the rest of a
        // message can be reworded freely. An error shorter than that, or an empty one, does not
        // match.
        EXPECT_EQ(error.compare(0, std::strlen(c.where), c.where), 0) << c.scene << " gave " << error;
    }
}

}  // namespace

// The center's jackpot ends its closing state once its closing cut has run
// past frame 390: a cut that stops short of it holds the jackpot there for
// good.
TEST(SceneContent, TheCentersClosingCutRunsPastTheFrameItsStateWaitsFor) {
    // Nothing is built here: the timeline is loaded from its loose built file, so the test checks
    // the content as it stands on disk.
    sResource resources;
    resources.setRootDirectory(fs::path(QEL_CONTENT_NATIVE).parent_path().c_str());
    cResource* cut = resources.getResource(&rScheduler::DTI, "ct\\jp\\sch\\cut003\\cut003", sResource::REQ_LOAD_NOW);
    ASSERT_NE(cut, nullptr);
    ASSERT_TRUE(cut->isLoaded());
    // The end must lie beyond the frame: 390 itself fails, 391 passes. Shortening the cut in its
    // scene source has to respect this.
    EXPECT_GT(static_cast<rScheduler*>(cut)->getEndFrame(), 390u);
    resources.releaseResource(cut);
}
