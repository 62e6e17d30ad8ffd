/*
 * Builds small models with rModelWriter, loads the bytes through rModel::load and checks what the
 * model exposes, from the joint table and batch numbers to GPU buffers copied back for comparison.
 * The fixture sets up a null device, then the render, resource and shader systems over a temporary
 * directory; the shader system comes last because it is built from a package written there first.
 * Most tests vary one sample model by emptying a section, adding an update block or patching bytes
 * at known file positions so that the load must fail. The last test loads with none of those
 * systems.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/VxCrc.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/sRender.h"
#include "engine/render/material/Material.h"
#include "engine/render/material/MaterialNull.h"
#include "engine/render/material/rMaterial.h"
#include "engine/render/shader/InputLayout.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShader2Writer.h"
#include "engine/render/shader/sShader2.h"
#include "testing/FileBytes.h"
#include "testing/NullFixture.h"
#include "testing/TempTree.h"

namespace {

using Primitive = rModel::Primitive;

using modeltest::peek;
using modeltest::poke;

// The vertex format the test package holds, in slot 1; words name formats
// by the low 20 bits of their name's CRC register in bits 12-31.
constexpr const char* kFormatName = "VF_Pos3";
// The low 12 bits stay zero here; after a load they carry the layout index, so a loaded word
// equals this one or'd with that index.
u32 formatWord(const char* name) { return (crc32(name, 0xffffffffu) & 0xfffffu) << 12; }

// Packs the part number into the low 12 bits of mPartWord and the material index above them: part
// 5 with material 1 gives 0x1005. A part number of 4096 or more would spill into the material.
Primitive primitive(u32 part, u32 material, u32 indexStart, u32 indexNum, u32 vertexOffset = 0) {
    Primitive p{};
    p.mPassMask = 1;
    p.mPartWord = part | (material << 12);
    p.mFlags = 1;
    p.mStride = 12;
    p.mTopology = 4;
    p.mVertexOffset = vertexOffset;
    p.mVertexFormat = formatWord(kFormatName);
    p.mIndexStart = indexStart;
    p.mIndexNum = indexNum;
    return p;
}

// Two joints, one part, two materials, three primitives over four vertices.
rModelWriter sample() {
    rModelWriter w;
    rModelWriter::JointDesc root, child;
    // The two joints name each other in the symmetry field, so a test that drops one joint must
    // also change that field in the other.
    root.mJoint = {7, rModel::kNoJoint, 1, 0, 0, 1.0f, {0, 0, 0}};
    child.mJoint = {200, 0, 0, 0, 0, 0.5f, {0, 1, 0}};
    w.mJoints = {root, child};
    rModel::Part part{};
    part.mPartNo = 3;
    w.mParts = {part};
    w.mMaterials = {"skin", "cloth"};
    rModel::Bounding b{};
    b.mJoint = 1;
    // The bounding counts 1, 2 and 0 add up to 3 records. The third primitive uses part 5, which
    // has no entry in mParts, and the model still loads.
    w.mPrimitives = {{primitive(3, 0, 0, 3), {b}}, {primitive(3, 0, 3, 3), {b, b}}, {primitive(5, 1, 0, 6), {}}};
    // 48 bytes are four vertices of stride 12. The values run from 0 to 141 without repeating, so
    // a shifted or partial copy shows up in the comparison.
    for (int i = 0; i < 48; ++i) w.mVertices.push_back(static_cast<u8>(i * 3));
    w.mIndices = {0, 1, 2, 2, 1, 3};
    w.mVertexNum = 4;
    w.mPolygonNum = 2;
    // The box extents are 2, 5 and 1.5; the largest, 5, is the position scale the load test
    // expects, and the minimum corner is the offset.
    w.mBoxMin = {-1.0f, -2.0f, 0.5f, 0};
    w.mBoxMax = {1.0f, 3.0f, 2.0f, 0};
    w.mKept[0] = 0x5a;
    return w;
}

std::vector<u8> bytesOf(const rModelWriter& w) {
    std::vector<u8> out;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns one.
    EXPECT_TRUE(w.build(&out));
    return out;
}

class ModelTest : public gputest::NullFixture {
protected:
    void SetUp() override {
        gputest::NullFixture::SetUp();
        render = new sRender();
        render->setDevice(device, context);
        manager = new sResource();
        manager->setRootDirectory(tree.root().c_str());
        rShader2Writer w;
        // The position in this list is the object's index. Slot 1 holds the vertex format, which
        // is why the loaded format word ends in 1; slots 2 to 4 hold the states, and slot 0 keeps
        // its defaults.
        w.mObjects.resize(5);
        // The state objects material files name by default.
        const char* states[] = {"BSColourMaskAll", "DSFixed423", "RSFixed432"};
        const u32 kinds[] = {rShader2::KIND_BLEND, rShader2::KIND_DEPTH_STENCIL, rShader2::KIND_RASTERIZER};
        for (u32 i = 0; i < 3; ++i) {
            w.mObjects[2 + i].mKind = kinds[i];
            w.mObjects[2 + i].mName = states[i];
            // The depth-stencil description takes two words, the blend and rasterizer ones four,
            // here all zero.
            w.mObjects[2 + i].mDesc.assign(i == 1 ? 2 : 4, 0);
        }
        w.mObjects[1].mKind = rShader2::KIND_VERTEX_FORMAT;
        w.mObjects[1].mName = kFormatName;
        w.mObjects[1].mElements = {{"POSITION", nDraw::InputLayout::makeElementWord(1, 3, 0, 0, false)}};
        std::vector<u8> package;
        EXPECT_TRUE(w.write(&package));
        // The package is binary, so the string is made from an iterator pair; a plain char pointer
        // would stop at the first zero byte.
        EXPECT_TRUE(
            tree.write("nativeDX11/system/shader/ShaderPackage.mfx", std::string(package.begin(), package.end())));
        shader = new sShader2(sShader2::kDefaultPath, false);
    }
    // Tears down in the reverse order of SetUp, with the device going last. Models that are locals
    // of a test body are already destroyed by then.
    void TearDown() override {
        delete shader;
        delete manager;
        delete render;
        gputest::NullFixture::TearDown();
    }

    // The stream reads from this call's own copy of the bytes, which is gone on return, so nothing
    // the model keeps may point into it.
    bool load(rModel* model, std::vector<u8> bytes) {
        VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        return model->load(&s);
    }

    // Reads a buffer back by copying it into a staging buffer of the same width that the CPU can
    // map. A failure gives an empty vector, which cannot equal the non-empty contents the tests
    // compare with.
    std::vector<u8> bufferBytes(platform::gpu::Buffer* buffer) {
        using namespace platform::gpu;
        BufferDesc d;
        buffer->getDesc(&d);
        BufferDesc s{d.byteWidth, Usage::Staging, 0, kCpuRead};
        gputest::Ref<Buffer> staging;
        if (device->createBuffer(s, nullptr, staging.out()) != Result::Ok) return {};
        context->copyResource(staging, buffer);
        MappedSubresource m;
        if (context->map(staging, 0, MapType::Read, &m) != Result::Ok) return {};
        // The bytes must be copied out before unmap, since the mapped pointer is not valid after
        // it.
        std::vector<u8> out(static_cast<const u8*>(m.data), static_cast<const u8*>(m.data) + d.byteWidth);
        context->unmap(staging, 0);
        return out;
    }

    // The state a refused load must leave: no counts, no buffers and a joint table reset in all
    // 256 entries. The ASSERT stops at the first wrong entry instead of reporting up to 256
    // failures, and leaves only this helper.
    void expectEmpty(const rModel& m) {
        EXPECT_EQ(m.getJointNum(), 0u);
        EXPECT_EQ(m.getPrimitiveNum(), 0u);
        EXPECT_EQ(m.getMaterialNum(), 0u);
        EXPECT_EQ(m.getIndexBuffer(), nullptr);
        EXPECT_EQ(m.getVertexBuffer(), nullptr);
        for (int n = 0; n < 256; ++n) ASSERT_EQ(m.getJointTable()[n], rModel::kNoJoint);
    }

    testing_fs::TempTree tree;
    sRender* render = nullptr;
    sResource* manager = nullptr;
    sShader2* shader = nullptr;
};

}  // namespace

TEST_F(ModelTest, LoadsWrittenModel) {
    rModelWriter w = sample();
    rModel m;
    ASSERT_TRUE(load(&m, bytesOf(w)));
    EXPECT_EQ(m.getJointNum(), 2u);
    // The table maps a joint number to its index in the joint array: number 7 is index 0, number
    // 200 is index 1, and an unused number such as 8 gives kNoJoint.
    EXPECT_EQ(m.getJointTable()[7], 0);
    EXPECT_EQ(m.getJointTable()[200], 1);
    EXPECT_EQ(m.getJointTable()[8], rModel::kNoJoint);
    EXPECT_EQ(m.getJoints()[1].mParent, 0);
    EXPECT_EQ(m.getPartNum(), 1u);
    EXPECT_EQ(m.getParts()[0].mPartNo, 3u);
    EXPECT_STREQ(m.getMaterialName(1), "cloth");
    EXPECT_EQ(m.getPolygonNum(), 2u);
    EXPECT_EQ(m.getVertexNum(), 4u);
    EXPECT_EQ(m.getIndexNum(), 6u);
    EXPECT_EQ(m.getKeptHeaderBytes()[0], 0x5a);
    // Joints: the position decode spans the box.
    EXPECT_EQ(m.getPositionScale(), 5.0f);
    EXPECT_EQ(m.getPositionOffset().y, -2.0f);
    // Bounding records are handed out in primitive order.
    EXPECT_EQ(m.getPrimitives()[0].mBoundingIndex, 0u);
    EXPECT_EQ(m.getPrimitives()[1].mBoundingIndex, 1u);
    EXPECT_EQ(m.getPrimitives()[2].mBoundingIndex, 3u);
    // The shader system's layout index joins the hash; an unknown hash is 0.
    EXPECT_EQ(m.getPrimitives()[0].mVertexFormat, formatWord(kFormatName) | 1u);
    // The low bits 0x123 passed in do not survive: an unknown format gives plain 0, not a word
    // with a stale index.
    EXPECT_EQ(rModel::resolveVertexFormat(formatWord("VF_Unknown") | 0x123u), 0u);
    EXPECT_EQ(m.findPrimitiveByPart(5), 2);
    // Two primitives show part 3 and the first one wins. A result of 0 can therefore mean either a
    // match at index 0 or no match, and a caller cannot tell them apart.
    EXPECT_EQ(m.findPrimitiveByPart(3), 0);
    EXPECT_EQ(m.findPrimitiveByPart(4), 0);  // none has it: the first primitive's index

    ASSERT_NE(m.getVertexBuffer(), nullptr);
    ASSERT_NE(m.getIndexBuffer(), nullptr);
    EXPECT_EQ(bufferBytes(m.getVertexBuffer()->getHandle()), w.mVertices);
    std::vector<u8> idx = bufferBytes(m.getIndexBuffer()->getHandle());
    // Six 16-bit indices make 12 bytes. The size is asserted first so that memcmp does not read
    // past the vector.
    ASSERT_EQ(idx.size(), 12u);
    EXPECT_EQ(std::memcmp(idx.data(), w.mIndices.data(), 12), 0);

    VxPropertyList list;
    m.registerProperties(&list);
    const VxProperty* p = list.findByName("mMaterialNum");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->hasAttr(VxProperty::ATTR_READONLY));
    EXPECT_EQ(p->getType(), static_cast<u32>(VX_TYPE_U32));
}

// With only indices in the file, the sections left empty give zero counts or null pointers, not a
// failed load. Without joints the position decode is the identity: scale 1 and offset 0.
TEST_F(ModelTest, EmptySectionsAndNoJoints) {
    rModelWriter w;
    w.mIndices = {0, 0, 0};
    rModel m;
    ASSERT_TRUE(load(&m, bytesOf(w)));
    EXPECT_EQ(m.getPositionScale(), 1.0f);
    EXPECT_EQ(m.getPositionOffset().x, 0.0f);
    for (int n = 0; n < 256; ++n) ASSERT_EQ(m.getJointTable()[n], rModel::kNoJoint);
    EXPECT_EQ(m.getPartNum(), 0u);
    EXPECT_EQ(m.getVertexBuffer(), nullptr);
    ASSERT_NE(m.getIndexBuffer(), nullptr);
    // Three 16-bit zero indices read back as six zero bytes.
    EXPECT_EQ(bufferBytes(m.getIndexBuffer()->getHandle()), std::vector<u8>(6, 0));
    EXPECT_EQ(m.getUpdatePresent(), 0u);
    EXPECT_EQ(m.getUpdateBuffer(0), nullptr);
    EXPECT_EQ(m.getUpdateOffsets(), nullptr);
}

// A model without joints places its bounds by its own matrix: the joint
// field of its bounding records is not a reference, whatever it holds.
TEST_F(ModelTest, NoJointsWithBoundingRecords) {
    rModelWriter w = sample();
    w.mJoints.clear();
    // Joint 7 would be past the end of any two-joint model; with the joint list empty it must load
    // and come back unchanged.
    w.mPrimitives[1].mBoundings[1].mJoint = 7;
    rModel m;
    ASSERT_TRUE(load(&m, bytesOf(w)));
    EXPECT_EQ(m.getJointNum(), 0u);
    ASSERT_EQ(m.getBoundingNum(), 3u);
    EXPECT_EQ(m.getBounding(m.getPrimitives()[1])[1].mJoint, 7u);
    // The sample's box still spans 5 units, but without joints it does not enter the scale.
    EXPECT_EQ(m.getPositionScale(), 1.0f);
}

// Batch numbers start at 1 and rise when a primitive differs from the one before it in a field
// that matters for batching. The third primitive equals the second, so it must share its number: a
// changed stride gives 1, 2, 2, while a changed part and pass gives 1, 1, 1.
TEST_F(ModelTest, BatchesRiseOnlyWhereNeighboursDiffer) {
    struct Case {
        const char* what;
        void (*change)(Primitive*);
        u16 second;
    };
    // Topology 0x44 shares its low bits with 4 and stays in the batch, so the high bits do not
    // count. The format case flips the lowest hash bit, which makes the name unknown.
    const Case cases[] = {
        {"same", [](Primitive*) {}, 1},
        {"format", [](Primitive* p) { p->mVertexFormat ^= 0x1000; }, 2},
        {"offset", [](Primitive* p) { p->mVertexOffset = 12; }, 2},
        {"material", [](Primitive* p) { p->mPartWord = 1u << 12; }, 2},
        {"topology", [](Primitive* p) { p->mTopology = 5; }, 2},
        {"topology high bits", [](Primitive* p) { p->mTopology = 4 | 0x40; }, 1},
        {"stride", [](Primitive* p) { p->mStride = 4; }, 2},
        {"part and pass", [](Primitive* p) { p->mPartWord = 9, p->mPassMask = 2; }, 1},
    };
    for (const Case& c : cases) {
        rModelWriter w;
        w.mMaterials = {"a", "b"};
        // The offset case needs exactly this much: it starts at byte 12 and uses vertices 0 and 1
        // of stride 12, ending at 12 + 24 = 36.
        w.mVertices.assign(36, 0);
        w.mIndices = {0, 1, 1};
        Primitive second = primitive(0, 0, 0, 2);
        c.change(&second);
        w.mPrimitives = {{primitive(0, 0, 0, 3), {}}, {second, {}}, {second, {}}};
        rModel m;
        ASSERT_TRUE(load(&m, bytesOf(w))) << c.what;
        EXPECT_EQ(m.getPrimitives()[0].mBatch, 1) << c.what;
        EXPECT_EQ(m.getPrimitives()[1].mBatch, c.second) << c.what;
        EXPECT_EQ(m.getPrimitives()[2].mBatch, c.second) << c.what;
    }
}

TEST_F(ModelTest, MaterialsFromTheFileOfTheSamePathOrTheDefault) {
    rMaterialWriter mw;
    mw.add("cloth", 9);
    std::vector<u8> mrl;
    ASSERT_TRUE(mw.build(&mrl));
    ASSERT_TRUE(tree.write("nativeDX11/chr/a.mrl", std::string(mrl.begin(), mrl.end())));
    std::vector<u8> mod = bytesOf(sample());
    ASSERT_TRUE(tree.write("nativeDX11/chr/a.mod", std::string(mod.begin(), mod.end())));

    // The request has no extension and uses a backslash; the resource type selects the .mod file,
    // and the .mrl beside it is found by the same path.
    auto* m = static_cast<rModel*>(manager->getResource(&rModel::DTI, "chr\\a", sResource::REQ_LOAD_NOW));
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->isLoaded());
    ASSERT_NE(m->getMaterialResource(), nullptr);
    nDraw::Material* fallback = rMaterial::getDefaultMaterial();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback, static_cast<nDraw::Material*>(shader->getNullMaterial()));
    EXPECT_EQ(m->getMaterial(0), fallback);  // "skin" is not in the file
    ASSERT_NE(m->getMaterial(1), nullptr);
    EXPECT_NE(m->getMaterial(1), fallback);
    EXPECT_EQ(m->getMaterial(1)->getID(), 9u);
    // The model holds one reference per material slot, as the count of five below shows; the other
    // remains from the material file.
    EXPECT_EQ(m->getMaterial(1)->getRefCount(), 2);
    // The model has two materials, so index 2 is past the end and gives null, not the default.
    EXPECT_EQ(m->getMaterial(2), nullptr);
    m->release();

    // No material file: every name takes the default; the load succeeds.
    // More than four materials go to an array of their own.
    rModelWriter many = sample();
    many.mMaterials = {"a", "b", "c", "d", "e"};
    mod = bytesOf(many);
    ASSERT_TRUE(tree.write("nativeDX11/chr/b.mod", std::string(mod.begin(), mod.end())));
    // Taken after the first model is released, so its reference on the default material is not
    // part of the baseline.
    s32 before = fallback->getRefCount();
    m = static_cast<rModel*>(manager->getResource(&rModel::DTI, "chr\\b", sResource::REQ_LOAD_NOW));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getMaterialResource(), nullptr);
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(m->getMaterial(i), fallback);
    // Each of the five slots takes its own reference even though they share one material, and the
    // release must give all five back.
    EXPECT_EQ(fallback->getRefCount(), before + 5);
    m->release();
    EXPECT_EQ(fallback->getRefCount(), before);
}

TEST_F(ModelTest, UpdateBlock) {
    rModelWriter w = sample();
    w.mHasUpdate = true;
    w.mUpdate.mWidth = 64;
    w.mUpdate.mHeight = 32;
    // The offsets point into the second data block, so they have to lie within its 16 bytes.
    w.mUpdate.mOffsets = {0, 4, 8};
    w.mUpdate.mData1 = {1, 2, 3, 4, 5, 6, 7, 8};
    w.mUpdate.mData2 = std::vector<u8>(16, 9);
    rModel m;
    ASSERT_TRUE(load(&m, bytesOf(w)));
    EXPECT_EQ(m.getUpdatePresent(), 1u);
    EXPECT_EQ(m.getUpdateTextureWidth(), 64);
    EXPECT_EQ(m.getUpdateTextureHeight(), 32);
    ASSERT_NE(m.getUpdateOffsets(), nullptr);
    EXPECT_EQ(m.getUpdateOffsets()[2], 8u);
    ASSERT_NE(m.getUpdateBuffer(0), nullptr);
    EXPECT_EQ(bufferBytes(m.getUpdateBuffer(0)->getHandle()), w.mUpdate.mData1);
    EXPECT_EQ(bufferBytes(m.getUpdateBuffer(1)->getHandle()), w.mUpdate.mData2);
    // Unloading must drop the buffers and clear the present flag as well, or the accessors would
    // describe a block that is gone.
    m.unload();
    EXPECT_EQ(m.getUpdateBuffer(0), nullptr);
    EXPECT_EQ(m.getUpdatePresent(), 0u);
}

// Loads a second file into a model that already holds one. The new file lacks joint number 200, so
// a table that was only written over, not reset, would still map 200 to index 1.
TEST_F(ModelTest, UnloadForgetsTheJointTable) {
    rModel m;
    ASSERT_TRUE(load(&m, bytesOf(sample())));
    EXPECT_EQ(m.getJointTable()[200], 1);
    rModelWriter one = sample();
    one.mJoints.resize(1);
    // With one joint left, index 1 is out of range. The symmetry and the bounding joints are moved
    // to 0, or the load would be refused.
    one.mJoints[0].mJoint.mSymmetry = 0;
    for (auto& p : one.mPrimitives)
        for (auto& b : p.mBoundings) b.mJoint = 0;
    ASSERT_TRUE(load(&m, bytesOf(one)));
    EXPECT_EQ(m.getJointTable()[200], rModel::kNoJoint);
    EXPECT_EQ(m.getJointTable()[7], 0);
}

TEST_F(ModelTest, RefusesDamagedFiles) {
    const std::vector<u8> good = bytesOf(sample());
    // These header positions hold section offsets: 36 joints, 44 material names, 48 primitives, 56
    // indices and, further down, 60 for the update block. The patches below are placed relative to
    // them, so a change in the file layout must be carried over here.
    const u32 jointOff = peek<u32>(good, 36), primOff = peek<u32>(good, 48), indexOff = peek<u32>(good, 56);
    const u32 matOff = peek<u32>(good, 44);
    struct Case {
        const char* what;
        std::vector<u8> file;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, auto change) {
        // Starts from a fresh copy of the good file, so a case carries only its own damage.
        std::vector<u8> f = good;
        change(&f);
        cases.push_back({what, f});
    };
    add("magic", [](std::vector<u8>* f) { (*f)[0] = 'X'; });
    add("version", [](std::vector<u8>* f) { poke<u16>(f, 4, 211); });
    add("short", [](std::vector<u8>* f) { f->resize(100); });
    add("truncated", [](std::vector<u8>* f) { f->resize(f->size() - 20); });
    add("joint count", [](std::vector<u8>* f) { poke<u16>(f, 6, 300); });
    add("primitive count", [](std::vector<u8>* f) { poke<u16>(f, 8, 400); });
    // 0x01000000 records could not fit in the file and disagree with the three the primitives add
    // up to.
    add("bounding count", [](std::vector<u8>* f) { poke<u32>(f, 128, 0x01000000); });
    add("backward section", [&](std::vector<u8>* f) { poke<u32>(f, 44, jointOff); });
    add("section past the end", [&](std::vector<u8>* f) { poke<u32>(f, 56, static_cast<u32>(f->size())); });
    // Joint records are 24 bytes with the parent in byte 1. Parent 2 is one past the last valid
    // index, 1.
    add("parent", [&](std::vector<u8>* f) { (*f)[jointOff + 24 + 1] = 2; });
    // Joint 1 already has joint 0 as parent, so this closes a loop in which both indices are in
    // range; a range check alone would not catch it.
    add("parent cycle", [&](std::vector<u8>* f) { (*f)[jointOff + 1] = 1; });
    // Joint 0 names joint 1 as parent, whose own parent lies past the joints.
    add("parent of a parent", [&](std::vector<u8>* f) {
        (*f)[jointOff + 1] = 1;
        (*f)[jointOff + 24 + 1] = 200;
    });
    add("symmetry", [&](std::vector<u8>* f) { (*f)[jointOff + 2] = 9; });
    // The number table follows 152 bytes per joint, so this is the entry for joint number 9. Index
    // 2 is out of range for two joints, even though no joint uses that number.
    add("table entry", [&](std::vector<u8>* f) { (*f)[jointOff + 2 * 152 + 9] = 2; });
    // Filling 128 bytes leaves the first name without a terminating zero.
    add("name", [&](std::vector<u8>* f) { std::memset(f->data() + matOff, 'a', 128); });
    add("material index", [&](std::vector<u8>* f) { poke<u32>(f, primOff + 4, 3u | (2u << 12)); });
    // Primitives are 48 bytes, so this raises the third one's bounding count from 0 to 1; the sum
    // becomes 4 against 3 in the header.
    add("bounding sum", [&](std::vector<u8>* f) { (*f)[primOff + 48 * 2 + 37] = 1; });
    add("bounding joint", [&](std::vector<u8>* f) { poke<u32>(f, primOff + 3 * 48, 2); });
    // Starting at index 0, seven indices are one more than the six in the file.
    add("index range", [&](std::vector<u8>* f) { poke<u32>(f, primOff + 28, 7); });
    add("vertex range", [&](std::vector<u8>* f) { poke<u32>(f, primOff + 32, 2); });
    add("index value", [&](std::vector<u8>* f) { poke<u16>(f, indexOff, 4); });
    // The first primitive reaches vertex 2 and needs 36 bytes; from offset 40 that ends at 76,
    // past the 48 present.
    add("vertex offset", [&](std::vector<u8>* f) { poke<u32>(f, primOff + 16, 40); });
    add("update past the end", [](std::vector<u8>* f) { poke<u32>(f, 60, static_cast<u32>(f->size() + 4)); });
    {
        rModelWriter w = sample();
        w.mHasUpdate = true;
        w.mUpdate.mOffsets = {0, 0, 0};
        w.mUpdate.mData1 = {1, 2};
        std::vector<u8> f = bytesOf(w);
        std::vector<u8> cut = f;
        cut.resize(f.size() - 3);
        cases.push_back({"update data cut", cut});
        // Eight bytes come before the offsets in the block, so this patches the second of the
        // three.
        poke<u32>(&f, peek<u32>(f, 60) + 8 + 4, 64);  // an offset past the second buffer
        cases.push_back({"update offset", f});
    }
    for (Case& c : cases) {
        rModel m;
        // Loads the good file first, so the refused load must also clear what was there; on a
        // fresh model expectEmpty would prove nothing.
        ASSERT_TRUE(load(&m, good));
        EXPECT_FALSE(load(&m, c.file)) << c.what;
        expectEmpty(m);
    }
}

// Uses plain TEST, so no fixture creates the systems. Load and postLoad still succeed, but without
// a shader system there is no default material to fall back on and format words resolve to 0.
TEST(ModelWithoutSystems, MaterialsStayEmptyWithoutAShaderSystem) {
    std::vector<u8> bytes = bytesOf(sample());
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    rModel m;
    ASSERT_TRUE(m.load(&s));
    EXPECT_TRUE(m.postLoad());
    EXPECT_EQ(m.getMaterial(0), nullptr);
    EXPECT_EQ(m.getPrimitives()[0].mVertexFormat, 0u);
}
