/*
 * Builds models and motion lists in memory from short sources and reads the bytes back through the
 * engine's own loaders, so that writer and reader are checked against each other. Good sources are
 * judged by what the loaded object reports: counts, bounds, matrices, radii and sampled track
 * values. Bad sources are judged by the refusal and the message that comes with it. Two longer
 * sources come from a folder the build names, and their bytes are also compared with files built
 * beforehand. The tests share no state, only the two small helpers for reading a file and loading
 * bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/VxCrc.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/render/material/rMaterial.h"
#include "tools/model_content/ModelContent.h"

namespace {

// A file that cannot be opened gives an empty string and no error, so a caller that needs the text
// has to check for that itself.
std::string readText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The bytes are taken by value: the stream is given a writable pointer, and this way it points
// into a copy and not into the caller's output. The copy is gone once the call returns.
template <class R>
bool loadBytes(R* r, std::vector<u8> bytes) {
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return r->load(&s);
}

}  // namespace

TEST(ModelContent, BuiltFilesLoadAndRebuildByteForByte) {
    for (const char* name : {"static_crate", "skinned_walker"}) {
        std::string source = readText(std::string(QEL_MODEL_CONTENT_SOURCES) + "/" + name + ".model");
        ASSERT_FALSE(source.empty()) << name;
        modelcontent::Output a, b;
        std::string error;
        u32 stamp = 0;
        ASSERT_TRUE(modelcontent::readPackageStamp(QEL_MODEL_CONTENT_PACKAGE, &stamp));
        EXPECT_NE(stamp, 0u);
        // A path without a file must give false. The failed call was handed the same variable, so
        // the stamp is read again below before anything is built with it.
        EXPECT_FALSE(modelcontent::readPackageStamp(std::string(QEL_MODEL_CONTENT_BUILT) + "/none.mfx", &stamp));
        ASSERT_TRUE(modelcontent::readPackageStamp(QEL_MODEL_CONTENT_PACKAGE, &stamp));
        ASSERT_TRUE(modelcontent::build(source, &a, &error, stamp)) << name << ": " << error;
        ASSERT_TRUE(modelcontent::build(source, &b, &error, stamp)) << name << ": " << error;
        // Two builds in one process must agree byte for byte; a difference would point to output
        // that depends on something other than the source and the stamp.
        EXPECT_EQ(a.mModel, b.mModel) << name;
        EXPECT_EQ(a.mMaterials, b.mMaterials) << name;
        EXPECT_EQ(a.mMotions, b.mMotions) << name;
        // The files of the build are these bytes.
        for (auto [ext, bytes] : {std::pair{".mod", &a.mModel}, {".mrl", &a.mMaterials}, {".lmt", &a.mMotions}}) {
            // A built file that is absent reads as an empty string and so fails the comparison
            // with the bytes made here.
            std::string built = readText(std::string(QEL_MODEL_CONTENT_BUILT) + "/" + name + ext);
            EXPECT_EQ(built, std::string(bytes->begin(), bytes->end())) << name << ext;
        }

        rModel model;
        ASSERT_TRUE(loadBytes(&model, a.mModel)) << name;
        EXPECT_GT(model.getPrimitiveNum(), 0u);
        // The meshes' indices are whole triangles: they draw as a list
        // (primitive code 3), not as a strip (4).
        for (u32 i = 0; i < model.getPrimitiveNum(); ++i) {
            // Only the low six bits hold the primitive code; the mask keeps the other bits of the
            // word out of the comparison.
            EXPECT_EQ(model.getPrimitives()[i].mTopology & 0x3Fu, 3u) << name << " primitive " << i;
            EXPECT_EQ(model.getPrimitives()[i].mIndexNum % 3, 0u) << name << " primitive " << i;
        }
        // Materials load only against the shader package they name; here
        // the records are checked to carry the model's material names.
        const std::vector<u8>& mrl = a.mMaterials;
        // Stops the test here when the header is cut short, since the lookups below take their
        // count and offset from it.
        ASSERT_GE(mrl.size(), size_t{rMaterial::kHeaderSize}) << name;
        // Reads four bytes at any offset, aligned or not. Past the end it gives 0, so a wrong
        // offset in the file shows up as a name that is not found and not as a read outside the
        // vector.
        auto read = [&](size_t at) {
            u32 v = 0;
            if (at + 4 <= mrl.size()) std::memcpy(&v, mrl.data() + at, 4);
            return v;
        };
        for (u32 i = 0; i < model.getMaterialNum(); ++i) {
            // The material file holds hashes, not names, so the model's name is hashed with the
            // all-ones start value before the search.
            const u32 key = crc32(model.getMaterialName(i), 0xFFFFFFFFu);
            bool found = false;
            // The word at byte 8 is the number of records and the word at byte 24 the offset of
            // the first. The key stands 4 bytes into a record, so that of the second record is at
            // read(24) + kMaterialRecordSize + 4.
            for (u32 n = 0; n < read(8); ++n)
                found |= read(read(24) + size_t{n} * rMaterial::kMaterialRecordSize + 4) == key;
            EXPECT_TRUE(found) << name << " " << model.getMaterialName(i);
        }
        rMotionList motions;
        ASSERT_TRUE(loadBytes(&motions, a.mMotions)) << name;
    }
}

TEST(ModelContent, TheWalkLoopsThroughItsKeys) {
    std::string source = readText(std::string(QEL_MODEL_CONTENT_SOURCES) + "/skinned_walker.model");
    modelcontent::Output out;
    std::string error;
    // No stamp is passed, so the material file is made for no package; only the model and the
    // motions are looked at here.
    ASSERT_TRUE(modelcontent::build(source, &out, &error)) << error;
    rModel model;
    ASSERT_TRUE(loadBytes(&model, out.mModel));
    EXPECT_EQ(model.getJointNum(), 4u);
    // Joint 2 names joint 3 as its mirror image.
    EXPECT_EQ(model.getJoints()[2].mSymmetry, 3);
    rMotionList list;
    ASSERT_TRUE(loadBytes(&list, out.mMotions));
    const rMotionList::Motion* walk = list.getMotion(0);
    ASSERT_NE(walk, nullptr);
    // 31 frames are numbered 0 to 30, which makes frame 30 the last one that can be sampled below.
    EXPECT_EQ(walk->mFrameNum, 31u);
    EXPECT_EQ(walk->mLoopFrame, 0);
    nMotion::Cursor left;
    list.initCursor(&left, walk, 0);
    // The swing starts at one extreme, is at the opposite one halfway at frame 15, and is back at
    // its starting value on frame 30. With loop frame 0 the step from the end to the start
    // therefore shows no jump.
    EXPECT_NEAR(nMotion::evalTrack(&left, 0.0f).x, 0.1741f, 2e-3f);
    EXPECT_NEAR(nMotion::evalTrack(&left, 15.0f).x, -0.1741f, 2e-3f);
    EXPECT_NEAR(nMotion::evalTrack(&left, 30.0f).x, 0.1741f, 2e-3f);
    nMotion::Cursor hips;
    list.initCursor(&hips, walk, 2);
    // Track 2 is checked on its y value, and to a closer tolerance than the swing above.
    EXPECT_NEAR(nMotion::evalTrack(&hips, 8.0f).y, 1.05f, 1e-4f);
}

// A joint's offset is from its parent: its bind matrix places it in the
// model, and the further matrix (the palette's inverse bind) takes it back
// to the origin, so a bound pose draws where the vertices stand.
TEST(ModelContent, JointsBindWhereTheirParentsOffsetsPutThem) {
    modelcontent::Output out;
    std::string error;
    ASSERT_TRUE(
        modelcontent::build(readText(std::string(QEL_MODEL_CONTENT_SOURCES) + "/skinned_walker.model"), &out, &error))
        << error;
    rModel model;
    ASSERT_TRUE(loadBytes(&model, out.mModel));
    ASSERT_EQ(model.getJointNum(), 4u);
    // These are places in the model, not the offsets of the source: each is the sum of the offsets
    // from the root down to that joint.
    const f32 expected[4][3] = {{0, 0, 0}, {0, 1.0f, 0}, {-0.2f, 1.0f, 0}, {0.2f, 1.0f, 0}};
    for (u32 j = 0; j < 4; ++j) {
        const VxMatrix& bind = model.getBindMatrices()[j];
        const VxMatrix& further = model.getFurtherMatrices()[j];
        for (int k = 0; k < 3; ++k) {
            // Row 3 of a matrix holds its translation.
            EXPECT_FLOAT_EQ(bind.m[3][k], expected[j][k]) << "joint " << j << " axis " << k;
            // Without rotation the inverse is just the negated translation: joint 2 binds at
            // (-0.2, 1, 0) and its further matrix moves by (0.2, -1, 0). Where the expected value
            // is 0 the negation gives -0, which this comparison takes as equal to 0.
            EXPECT_FLOAT_EQ(further.m[3][k], -expected[j][k]) << "joint " << j << " axis " << k;
        }
    }
}

// A bad source may be stopped at either of two places, the builder or the model loader. The test
// accepts both, but not a source that passes the two.
TEST(ModelContent, RefusesBadSources) {
    const char* cases[] = {
        "bogus 1",
        "joint 0 7 - 1 0 0 0",  // builds; the loader refuses the missing parent
        "material m 1\nmesh 0 3 pos3f",
        "mesh 0 0 pos3f",
        "material m 1\nmesh 0 0 nrm3f",
        "material m 1\nmesh 0 0 pos3f\nv 1 2",
        "material m 1\nmesh 0 0 pos3f\nv 1 2 3\nt 0 0 1",
        "key 0 1 2 3",
        "motion 0 0",
        "motion 10 0\ntrack 4 1 0\nkey 5 1 2 3",
    };
    for (const char* c : cases) {
        // Output and message are new for each case, so a message left by the case before cannot
        // make a silent refusal pass.
        modelcontent::Output out;
        std::string error;
        bool built = modelcontent::build(c, &out, &error);
        if (built) {
            rModel m;
            EXPECT_FALSE(loadBytes(&m, out.mModel)) << c;
        } else {
            EXPECT_FALSE(error.empty()) << c;
        }
    }
}

TEST(ModelContent, ShapesBuildOnePrimitiveEachAndMotionsStandAlone) {
    const char* source = "joint 0 - - 1 0 0 0\npart 0\nmaterial m 1\n"
                         "box 0 0  0 0 0  1 2 3  1 0\n"
                         "prism 0 0  0 2 0  0.5 1 12  0 1\n";
    modelcontent::Output out;
    std::string error;
    ASSERT_TRUE(modelcontent::build(source, &out, &error)) << error;
    rModel model;
    ASSERT_TRUE(loadBytes(&model, out.mModel));
    // Both shapes use the same part and material and still stay two primitives.
    EXPECT_EQ(model.getPrimitiveNum(), 2u);
    // The box has 8 shared corners. The prism has a ring of 12 at the bottom, another at the top
    // and one centre point for each cap, 26 in all, which makes 34.
    EXPECT_EQ(model.getVertexNum(), 8u + 2u * 12u + 2u);
    // The box takes 12 triangles, 36 indices. Each of the prism's 12 sides takes two triangles for
    // the wall and one on each cap, 12 indices, so the sum is 36 + 144 = 180.
    EXPECT_EQ(model.getIndexNum(), 36u + 12u * 12u);

    // A disc is the prism laid along +z, standing on its point.
    ASSERT_TRUE(modelcontent::build("joint 0 - - 1 0 0 0\npart 0\nmaterial m 1\ndisc 0 0  5 6 7  2 0.5 16  0 1\n", &out,
                                    &error))
        << error;
    rModel disc;
    // The output still held the box and prism before this build. The bounds below fit the disc
    // alone, so they also show that a build replaces what was there.
    ASSERT_TRUE(loadBytes(&disc, out.mModel));
    // Centre 5 less radius 2 gives 3, and in y 6 + 2 gives 8. The full radius is reached on both
    // axes because 16 sides, a multiple of four, put corners on them; the height of 0.5 goes from
    // z 7 to 7.5.
    EXPECT_NEAR(disc.getBoxMin().x, 3.0f, 1e-4f);
    EXPECT_NEAR(disc.getBoxMax().y, 8.0f, 1e-4f);
    EXPECT_NEAR(disc.getBoxMin().z, 7.0f, 1e-4f);
    EXPECT_NEAR(disc.getBoxMax().z, 7.5f, 1e-4f);

    std::vector<u8> motions;
    ASSERT_TRUE(modelcontent::buildMotions("motion 20 0\ntrack 3 1 0\nkey 0 0 0 0\nkey 19 0 1 0\n", &motions, &error))
        << error;
    rMotionList list;
    ASSERT_TRUE(loadBytes(&list, motions));
    ASSERT_NE(list.getMotion(0), nullptr);
    EXPECT_EQ(list.getMotion(0)->mFrameNum, 20u);
}

// A numbered motion stands at its number, the slots before it empty.
// A shade gives every face of the shapes after it corners of its own (a box
// 6 x 4, a prism of n sides n x 4 and two caps of n); a shade of all ones
// goes back to shared corners.
TEST(ModelContent, ShadedShapesHaveCornersOfTheirOwnOnEveryFace) {
    const char* source = "joint 0 - - 1 0 0 0\npart 0\nmaterial m 1\n"
                         "shade 1 0.8 0.7 0.5\n"
                         "box 0 0  0 0 0  1 2 3  1 0\n"
                         "prism 0 0  0 2 0  0.5 1 12  0 1\n"
                         "shade 1 1 1 1\n"
                         "box 0 0  0 0 0  1 1 1  1 1\n";
    modelcontent::Output out;
    std::string error;
    ASSERT_TRUE(modelcontent::build(source, &out, &error)) << error;
    rModel model;
    ASSERT_TRUE(loadBytes(&model, out.mModel));
    EXPECT_EQ(model.getPrimitiveNum(), 3u);
    // 24 for the shaded box, 48 + 24 = 72 for the shaded prism and 8 for the last box with its
    // shared corners: 104.
    EXPECT_EQ(model.getVertexNum(), 24u + (12u * 4u + 2u * 12u) + 8u);
    // A shaded cap has no centre point: its 12 corners make a fan of 10 triangles. The prism thus
    // needs 72 indices for its walls and 60 for its caps, and the total is 36 + 132 + 36 = 204.
    EXPECT_EQ(model.getIndexNum(), 36u + (12u * 6u + 2u * 10u * 3u) + 36u);
}

// Each joint's culling radius reaches the vertex farthest from it, the
// shapes of every part counted: a joint off the screen must not cull a model
// that reaches into it.
TEST(ModelContent, EachJointsCullingRadiusReachesTheFarthestVertex) {
    // The second joint stands at (0, 10, 0). The far box stands on (30, 0, 0) with its sides
    // centred there, so it spans x 29 to 31, y 0 to 2 and z -1 to 1.
    const char* source = "joint 0 - - 1 0 0 0\njoint 1 0 - 1 0 10 0\npart 0\npart 1\nmaterial m 1\n"
                         "box 0 0  0 0 0  2 2 2  1 0\n"
                         "box 1 0  30 0 0  2 2 2  1 0\n";
    modelcontent::Output out;
    std::string error;
    ASSERT_TRUE(modelcontent::build(source, &out, &error)) << error;
    rModel model;
    ASSERT_TRUE(loadBytes(&model, out.mModel));
    ASSERT_EQ(model.getJointNum(), 2u);
    // The radius lies in mReserved1; copying the bytes takes its bits as a float without
    // converting the value.
    auto radiusOf = [&](u32 i) {
        f32 r;
        std::memcpy(&r, &model.getJoints()[i].mReserved1, sizeof r);
        return r;
    };
    // The far box's far corners: (31, 2, +-1) from the root, (31, -8, +-1)
    // and (31, 2, 1) from the joint at (0, 10, 0).
    EXPECT_NEAR(radiusOf(0), std::sqrt(31.0f * 31.0f + 2.0f * 2.0f + 1.0f), 1e-3f);
    // Seen from y 10 the base of the box at y 0 is farther than its top at y 2, hence the 10 in
    // the sum: the root of 961 + 100 + 1 is about 32.59.
    EXPECT_NEAR(radiusOf(1), std::sqrt(31.0f * 31.0f + 10.0f * 10.0f + 1.0f), 1e-3f);
}

// The first motion takes slot 0, the second asks for 5, and the third, which gives no number,
// follows on at 6.
TEST(ModelContent, NumberedMotionsStandAtTheirNumbers) {
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(modelcontent::buildMotions("motion 10 0\ntrack 3 1 0\nkey 0 0 0 0\n"
                                           "motion 20 0 5\ntrack 3 1 0\nkey 0 0 1 0\n"
                                           "motion 30 0\ntrack 3 1 0\nkey 0 0 2 0\n",
                                           &bytes, &error))
        << error;
    rMotionList list;
    ASSERT_TRUE(loadBytes(&list, bytes));
    ASSERT_NE(list.getMotion(0), nullptr);
    EXPECT_EQ(list.getMotion(0)->mFrameNum, 10u);
    // The skipped slots 1 to 4 must answer with null and not with a neighbour's motion.
    for (u32 i = 1; i < 5; ++i) EXPECT_EQ(list.getMotion(i), nullptr) << i;
    ASSERT_NE(list.getMotion(5), nullptr);
    EXPECT_EQ(list.getMotion(5)->mFrameNum, 20u);
    ASSERT_NE(list.getMotion(6), nullptr);
    EXPECT_EQ(list.getMotion(6)->mFrameNum, 30u);

    // In turn: a number below one already passed, a number used twice, a negative one, one too
    // large and one that is no number. They share one message.
    for (const char* bad : {"motion 10 0 3\nmotion 10 0 2\n", "motion 10 0 1\nmotion 10 0 1\n", "motion 10 0 -1\n",
                            "motion 10 0 65535\n", "motion 10 0 x\n"}) {
        EXPECT_FALSE(modelcontent::buildMotions(bad, &bytes, &error)) << bad;
        EXPECT_NE(error.find("a motion's number"), std::string::npos) << bad << " gave " << error;
    }
}

TEST(ModelContent, ABadShapeOrMotionRecordNamesItsLine) {
    struct Case {
        const char* source;
        const char* error;
    };
    const char* head = "joint 0 - - 1 0 0 0\npart 0\nmaterial m 1\n";
    const Case cases[] = {
        {"box 0 0 0 0 0 1 1", "line 4: box <part>"},
        {"box 0 1 0 0 0 1 1 1 0 0", "line 4: the part or material index is out of range"},
        {"box 0 0 0 0 0 1 0 1 0 0", "line 4: sizes must be above 0"},
        {"prism 0 0 0 0 0 1 1 2 0 0", "line 4: a prism has 3 to 64 sides"},
        {"prism 0 0 0 0 0 1 1 65 0 0", "line 4: a prism has 3 to 64 sides"},
        {"prism 0 0 0 0 0 -1 1 8 0 0", "line 4: sizes must be above 0"},
        {"shade 1 0.8 0.7", "line 4: shade <top>"},
        {"shade 1 0.8 0.7 0.5 1", "line 4: shade <top>"},
        {"shade 1 1.2 0.7 0.5", "line 4: a shade is a share of the colour"},
        {"shade 1 0.8 -0.1 0.5", "line 4: a shade is a share of the colour"},
    };
    for (const Case& c : cases) {
        modelcontent::Output out;
        std::string error;
        EXPECT_FALSE(modelcontent::build(std::string(head) + c.source, &out, &error)) << c.source;
        // Only the start of the message is compared, so its wording after that may change freely.
        EXPECT_EQ(error.compare(0, std::strlen(c.error), c.error), 0) << c.source << " gave " << error;
    }
    std::vector<u8> motions;
    std::string error;
    EXPECT_FALSE(modelcontent::buildMotions("motion 10 0\n\nbox 0 0 0 0 0 1 1 1 0 0\n", &motions, &error));
    EXPECT_EQ(error, "line 3: unknown record");
}

// Lettering: one box a run of lit cells, the block centred where it is
// asked, turned to read along another axis, and as read from the back
// once the model has made its half turn about x.
TEST(ModelContent, TextIsRaisedLetteringCentredAndTurnedWhereAsked) {
    const char* head = "joint 0 - - 1 0 0 0\npart 0\nmaterial m 1\n";
    struct Case {
        const char* text;
        // Bounds of the lit cells. Two letters of five cells and a gap make 11 cells, so centred
        // on x 10 the block starts at 4.5 and its second to tenth cells span 5.5 to 14.5. A turn
        // of 90 degrees swaps the extents: x 10 ± 3.5, y ± 4.5.
        f32 lo[3], hi[3];
    };
    // "1" has seven runs (one a row) in its middle three columns; "11" is
    // a block eleven cells wide, seven high, lit from its second cell to
    // its tenth.
    const Case cases[] = {
        {"text 0 0  10 0 1  1 0.5  1 1  0 up 11", {5.5f, -3.5f, 1.0f}, {14.5f, 3.5f, 1.5f}},
        {"text 0 0  10 0 1  1 0.5  1 1  90 up 11", {6.5f, -4.5f, 1.0f}, {13.5f, 4.5f, 1.5f}},
        {"text 0 0  10 2 1  1 0.5  1 1  0 down 11", {5.5f, -5.5f, -1.5f}, {14.5f, 1.5f, -1.0f}},
    };
    // For the case facing down, y and z are expected negated: the centre asked for at y 2 is
    // stored at -2, and z 1 to 1.5 becomes -1.5 to -1. The half turn about x then brings the
    // lettering to the place asked for.
    for (const Case& c : cases) {
        modelcontent::Output out;
        std::string error;
        ASSERT_TRUE(modelcontent::build(std::string(head) + c.text, &out, &error)) << c.text << ": " << error;
        rModel model;
        ASSERT_TRUE(loadBytes(&model, out.mModel)) << c.text;
        EXPECT_EQ(model.getPrimitiveNum(), 1u) << c.text;
        // Two letters of seven runs, each run a box of 8 corners: 112 vertices, all in the one
        // primitive.
        EXPECT_EQ(model.getVertexNum(), 2u * 7u * 8u) << c.text;
        const VxVector4 lo = model.getBoxMin(), hi = model.getBoxMax();
        EXPECT_NEAR(lo.x, c.lo[0], 1e-4f) << c.text;
        EXPECT_NEAR(lo.y, c.lo[1], 1e-4f) << c.text;
        EXPECT_NEAR(lo.z, c.lo[2], 1e-4f) << c.text;
        EXPECT_NEAR(hi.x, c.hi[0], 1e-4f) << c.text;
        EXPECT_NEAR(hi.y, c.hi[1], 1e-4f) << c.text;
        EXPECT_NEAR(hi.z, c.hi[2], 1e-4f) << c.text;
    }
    struct Bad {
        const char* text;
        const char* error;
    };
    // The font has no small letters, so "ab" is refused where "AB" gets as far as the other
    // checks.
    const Bad bad[] = {
        {"text 0 0 0 0 0 1 1 0 0 0 up", "a text has letters"},
        {"text 0 0 0 0 0 1 1 0 0 45 up AB", "a text turns by"},
        {"text 0 0 0 0 0 1 1 0 0 0 sideways AB", "a text faces up or down"},
        {"text 0 0 0 0 0 0 1 0 0 0 up AB", "sizes must be above 0"},
        {"text 0 0 0 0 0 1 1 0 0 0 up ab", "a letter the font does not hold"},
        {"text 0 1 0 0 0 1 1 0 0 0 up AB", "the part or material index"},
        {"text 0 0 0 0", "text <part>"},
    };
    for (const Bad& b : bad) {
        modelcontent::Output out;
        std::string error;
        EXPECT_FALSE(modelcontent::build(std::string(head) + b.text, &out, &error)) << b.text;
        // The first 8 characters are the line prefix; the reason may stand anywhere in the
        // message.
        EXPECT_EQ(error.compare(0, 8, "line 4: "), 0) << error;
        EXPECT_NE(error.find(b.error), std::string::npos) << b.text << " gave " << error;
    }
}
