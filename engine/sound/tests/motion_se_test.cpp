// Motion sound effects: the definition table's identifier lookup and file,
// and the unit that plays definitions when a motion's sequence bits rise.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/model/uModel.h"
#include "engine/sound/rSoundAttributeSe.h"
#include "engine/sound/rSoundMotionSe.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "engine/sound/uSoundMotionSe.h"

namespace motion_se_test {

namespace {

using Def = rSoundMotionSe::cSoundMotionSeData;

// Appends a default definition with the given identifier and hands the pointer to the table; the
// caller keeps it only to adjust fields. The identifier index is not refreshed here, so
// buildIdTable has to run before findByUniqueId can see the new entry.
Def* addDef(rSoundMotionSe& table, s16 id) {
    auto* d = new Def();
    d->mUniqueID = id;
    table.mMotionSe.push(d);
    return d;
}

TEST(MotionSeTable, IdentifiersLookUpTheirDefinition) {
    rSoundMotionSe table;
    Def* three = addDef(table, 3);
    Def* seven = addDef(table, 7);
    table.buildIdTable();
    // The index is as long as the highest identifier plus one: 7 gives 8 slots. Identifier 5 then
    // hits an empty slot and 8 lies past the end, and both must answer null.
    EXPECT_EQ(table.getIdTableSize(), 8u);
    EXPECT_EQ(table.findByUniqueId(3), three);
    EXPECT_EQ(table.findByUniqueId(7), seven);
    EXPECT_EQ(table.findByUniqueId(5), nullptr);
    EXPECT_EQ(table.findByUniqueId(8), nullptr);

    // A later definition of one identifier wins.
    Def* again = addDef(table, 3);
    table.buildIdTable();
    EXPECT_EQ(table.findByUniqueId(3), again);

    // A negative identifier (the default) disables every lookup.
    addDef(table, -1);
    table.buildIdTable();
    EXPECT_EQ(table.getIdTableSize(), 0u);
    EXPECT_EQ(table.findByUniqueId(3), nullptr);
}

TEST(MotionSeTable, TheFileRoundTripsAndABrokenOneKeepsTheTable) {
    rSoundMotionSe source;
    Def* d = addDef(source, 4);
    d->mReqType = 8;
    d->mSeReqNo[0] = 12;
    d->mSeJointID = 11;
    d->mOffset = {1.0f, 2.0f, 3.0f, 0.0f};
    d->mSeJointAttachFlag = false;
    d->mAttributeSeFlag = true;
    d->mUpMarginY = 4.0f;
    VxMemoryStream out;
    ASSERT_TRUE(source.save(&out));
    std::vector<u8> bytes(out.getBuffer(), out.getBuffer() + out.tell());

    rSoundMotionSe table;
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    ASSERT_TRUE(table.load(&in));
    // No buildIdTable call comes between load and this lookup, so loading has to build the index
    // itself.
    const Def* got = table.findByUniqueId(4);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->mReqType, 8u);
    EXPECT_EQ(got->mSeReqNo[0], 12);
    // The second request number and the lower margin were never set on the source; they check that
    // defaults survive the file as well.
    EXPECT_EQ(got->mSeReqNo[1], -1);
    EXPECT_EQ(got->mSeJointID, 11);
    EXPECT_FLOAT_EQ(got->mOffset.z, 3.0f);
    EXPECT_FALSE(got->mSeJointAttachFlag);
    EXPECT_TRUE(got->mAttributeSeFlag);
    EXPECT_FLOAT_EQ(got->mUpMarginY, 4.0f);
    EXPECT_FLOAT_EQ(got->mDownMarginY, -10.0f);

    // Three missing bytes leave the last record incomplete. The load must fail without touching
    // the old contents, which is why the same pointer, not just an equal definition, is expected
    // afterwards.
    std::vector<u8> cut(bytes.begin(), bytes.end() - 3);
    VxMemoryStream broken(cut.data(), static_cast<u32>(cut.size()), VxMemoryStream::FLAG_READ);
    EXPECT_FALSE(table.load(&broken));
    EXPECT_EQ(table.findByUniqueId(4), got);
}

// What the unit asked for, one line per request.
struct Call {
    std::string op;
    cResource* res;
    s32 no;
    s32 joint;
    // Holds the world position for the two free-standing requests and the offset for the two
    // offset requests; it stays zero for the joint requests.
    VxVector4 v;
};

// The unit with its requests recorded and the model's sequence rows given
// by the test.
class RecordingUnit : public uSoundMotionSe {
public:
    void requestSeOnJoint(cResource* res, s32 no, cUnit*, cUnit*, s32 joint) override {
        calls.push_back({"se-joint", res, no, joint, {}});
    }
    void requestSeAtPosDir(cResource* res, s32 no, cUnit*, const VxVector4& pos, const VxVector4&) override {
        calls.push_back({"se-at", res, no, 0, pos});
    }
    void requestStreamOnJoint(cResource* res, s32 no, cUnit*, cUnit*, s32 joint) override {
        calls.push_back({"stream-joint", res, no, joint, {}});
    }
    void requestStreamAtPosDir(cResource* res, s32 no, cUnit*, const VxVector4& pos, const VxVector4&) override {
        calls.push_back({"stream-at", res, no, 0, pos});
    }
    void setSeAttachOffset(cResource* res, s32 no, cUnit*, const VxVector4& offset) override {
        calls.push_back({"se-offset", res, no, 0, offset});
    }
    void setStreamAttachOffset(cResource* res, s32 no, cUnit*, const VxVector4& offset) override {
        calls.push_back({"stream-offset", res, no, 0, offset});
    }
    // Keeps both ends of the probed segment, start first, and answers with whatever groundHit the
    // test has set; zero stands for no ground found.
    s32 probeGround(const VxVector4 segment[2]) override {
        probes.push_back(segment[0]);
        probes.push_back(segment[1]);
        return groundHit;
    }

    // While true, the mask and identifiers come from the arrays below; when false, the base class
    // reads them from the model, which the last test of the fixture relies on.
    bool useRows = true;
    u32 mask[kLayers] = {};
    u16 ids[kLayers][kEntries] = {};
    std::vector<Call> calls;
    std::vector<VxVector4> probes;
    s32 groundHit = 0;

protected:
    u32 sequenceMask(u32 layer) const override { return useRows ? mask[layer] : uSoundMotionSe::sequenceMask(layer); }
    u16 sequenceId(u32 layer, u32 entry) const override {
        return useRows ? ids[layer][entry] : uSoundMotionSe::sequenceId(layer, entry);
    }
};

// Joint 10 at the origin; 11 at (1, 0, 0) and 12 at (-1, 0, 0), each the
// other's mirror image.
class MotionSeUnit : public ::testing::Test {
protected:
    void SetUp() override {
        rModelWriter w;
        // Parent and symmetry are positions in this list, not joint numbers: joint 11 has symmetry
        // 2, the third row, which is joint 12, and joint 12 points back with 1. The root uses 255
        // for both because it has neither.
        const struct {
            u8 no, parent, symmetry;
            f32 x;
        } joints[] = {{10, 255, 255, 0}, {11, 0, 2, 1}, {12, 0, 1, -1}};
        for (const auto& j : joints) {
            rModelWriter::JointDesc d;
            d.mJoint = {j.no, j.parent, j.symmetry, 0, 0, 1.0f, {j.x, 0, 0}};
            // The bind matrix carries its translation in the fourth row, so the same x has to be
            // written here as in the joint record.
            d.mBind.m[3][0] = j.x;
            w.mJoints.push_back(d);
        }
        std::vector<u8> bytes;
        ASSERT_TRUE(w.build(&bytes));
        mModelRes = new rModel;
        VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        ASSERT_TRUE(mModelRes->load(&s));
        mModel.setModel(mModelRes);
        // Places the joints once, so that the tests which look up a joint position find 1 and -1
        // rather than unset matrices.
        mModel.updateJoints(0);

        mTable = new rSoundMotionSe;
        mSe = new rSoundRequest;
        mStream = new rSoundStreamRequest;
        // The unit only points at the model. Table and request resources are counted: the fixture
        // keeps the reference it got from new and drops it in TearDown.
        mUnit.mpTarModel = &mModel;
        mUnit.setMotionSe(mTable);
        mUnit.setReqType(0, mSe);
    }
    void TearDown() override {
        // The table is detached before the fixture drops its own reference, and likewise the model
        // resource further down.
        mUnit.setMotionSe(nullptr);
        mUnit.setReqType(0, nullptr);  // ignored: the unit keeps its reference until it goes
        mTable->release();
        mSe->release();
        mStream->release();
        mModel.setModel(nullptr);
        mModelRes->release();
    }
    // Definition `id` in entry `entry` of layer 0.
    Def* define(s16 id, u32 entry) {
        Def* d = addDef(*mTable, id);
        // The index is rebuilt after every addition, so definitions can be added one at a time and
        // each is found at once.
        mTable->buildIdTable();
        mUnit.ids[0][entry] = static_cast<u16>(id);
        return d;
    }
    // Runs one frame of the unit with the given layer 0 bits and returns the kinds of request it
    // made, in order. The recorded calls are cleared first, so calls[0] is the first request of
    // this frame. Calling it with 0 lowers the bits, which a later call needs before the same bit
    // can count as a rise again.
    std::vector<std::string> frame(u32 mask0) {
        mUnit.calls.clear();
        mUnit.mask[0] = mask0;
        mUnit.move();
        std::vector<std::string> ops;
        for (const Call& c : mUnit.calls) ops.push_back(c.op);
        return ops;
    }

    rModel* mModelRes = nullptr;
    uModel mModel;
    rSoundMotionSe* mTable = nullptr;
    rSoundRequest* mSe = nullptr;
    rSoundStreamRequest* mStream = nullptr;
    // Declared after the model, so it is destroyed first and its model pointer does not outlive
    // the model.
    RecordingUnit mUnit;
};

using Ops = std::vector<std::string>;

TEST_F(MotionSeUnit, AHeldBitPlaysOnceAndAgainOnlyAfterItWasClear) {
    define(1, 1);
    EXPECT_EQ(frame(0x2), Ops{"se-joint"}) << "a bit set in the first frame counts as a rise";
    EXPECT_EQ(frame(0x2), Ops{});
    EXPECT_EQ(frame(0x2), Ops{});
    EXPECT_EQ(frame(0x0), Ops{});
    EXPECT_EQ(frame(0x2), Ops{"se-joint"});
    EXPECT_EQ(mUnit.calls[0].res, mSe);
    EXPECT_EQ(mUnit.calls[0].no, 0);
    // The definition was left at its defaults, which name no joint; the request still goes out as
    // an attached one, with joint -1.
    EXPECT_EQ(mUnit.calls[0].joint, -1);

    // Layers outside the mask do not sound.
    mUnit.mask[1] = 0x2;
    mUnit.ids[1][1] = 1;
    EXPECT_EQ(frame(0x0), Ops{});
}

TEST_F(MotionSeUnit, TheWatchedRangeAndItsLimits) {
    for (u32 e = 0; e < 32; ++e) define(static_cast<s16>(e + 1), e);
    mUnit.mStartIndex = 30;
    mUnit.mSeqNum = 32;
    // The mask has 32 bits, so the watch must stop at bit 31 whatever the count says. All 32
    // entries have a definition, so an entry watched by mistake would show up in the size.
    EXPECT_EQ(frame(0xFFFFFFFFu).size(), 2u) << "entries 30 and 31 only";

    // A range of entry 0 alone plays nothing.
    mUnit.mStartIndex = 0;
    mUnit.mSeqNum = 1;
    // Bit 0 was set in the frame before. Without this clear frame the next one would see a held
    // bit, and the empty result would prove nothing about the range.
    frame(0);
    EXPECT_EQ(frame(0x1), Ops{});

    mUnit.setPageNo(5);
    EXPECT_EQ(mUnit.getPageNo(), 5u);
    mUnit.setPageNo(40);
    EXPECT_EQ(mUnit.getPageNo(), 31u);
    mUnit.setStartIndex(40);
    // The start may reach 32, one past the last entry, while the page number stops at 31. The
    // range check above wrote the fields directly; these calls go through the setters, which do
    // the limiting.
    EXPECT_EQ(mUnit.getStartIndex(), 32u);
    mUnit.setSeqNum(33);
    EXPECT_EQ(mUnit.getSeqNum(), 32u);
}

TEST_F(MotionSeUnit, RequestKindsAttachmentAndOffsets) {
    Def* d = define(1, 0);
    // One definition is reconfigured for each row. Kind 0 finds the request resource set in SetUp,
    // kind 8 goes to the stream resource, kind 3 names a slot nobody filled and kind 9 is not
    // known. An offset adds a second request after an attached sound, never before it.
    struct Case {
        const char* what;
        u32 reqType;
        bool attach;
        VxVector4 offset;
        bool withStream;
        Ops ops;
    } cases[] = {
        {"attached, no offset", 0, true, {0, 0, 0, 0}, false, {"se-joint"}},
        {"attached with offset", 0, true, {0, 1, 0, 0}, false, {"se-joint", "se-offset"}},
        {"free", 0, false, {0, 0, 0, 0}, false, {"se-at"}},
        {"stream without a stream resource", 8, true, {0, 0, 0, 0}, false, {}},
        {"stream attached with offset", 8, true, {0, 1, 0, 0}, true, {"stream-joint", "stream-offset"}},
        {"stream free", 8, false, {0, 0, 0, 0}, true, {"stream-at"}},
        {"empty request slot", 3, true, {0, 0, 0, 0}, true, {}},
        {"unknown kind", 9, true, {0, 0, 0, 0}, true, {}},
    };
    for (const Case& c : cases) {
        d->mReqType = c.reqType;
        d->mSeJointAttachFlag = c.attach;
        d->mOffset = c.offset;
        mUnit.setStream(c.withStream ? mStream : nullptr);
        // Lowers the bit so that each case starts with a fresh rise instead of the bit held from
        // the case before.
        frame(0);
        EXPECT_EQ(frame(0x1), c.ops) << c.what;
    }
}

TEST_F(MotionSeUnit, PlacementAtJointsAndTheMirroredJoint) {
    Def* d = define(1, 0);
    d->mSeJointAttachFlag = false;
    d->mSeJointID = 11;
    d->mOffset = {0.0f, 2.0f, 0.0f, 0.0f};
    frame(0);
    ASSERT_EQ(frame(0x1), Ops{"se-at"});
    // A free sound is placed at joint position plus offset: (1, 0, 0) + (0, 2, 0) gives (1, 2, 0).
    EXPECT_FLOAT_EQ(mUnit.calls[0].v.x, 1.0f);
    EXPECT_FLOAT_EQ(mUnit.calls[0].v.y, 2.0f);

    // A mirrored motion plays at the joint's mirror image.
    mModel.getMotionSlot(0).mAttr |= 0x100;
    frame(0);
    ASSERT_EQ(frame(0x1), Ops{"se-at"});
    EXPECT_FLOAT_EQ(mUnit.calls[0].v.x, -1.0f);

    d->mSeJointAttachFlag = true;
    frame(0);
    ASSERT_EQ(frame(0x1), (Ops{"se-joint", "se-offset"}));
    // For an attached sound the mirroring swaps the joint number itself: the definition says 11,
    // and its symmetry partner 12 is requested.
    EXPECT_EQ(mUnit.calls[0].joint, 12);

    // A joint the model does not have plays nothing free-standing.
    mModel.getMotionSlot(0).mAttr &= ~0x100u;
    d->mSeJointAttachFlag = false;
    d->mSeJointID = 40;
    frame(0);
    EXPECT_EQ(frame(0x1), Ops{});
}

TEST_F(MotionSeUnit, GroundDependentAttributeSoundsNeedAProbeHit) {
    auto* attr = new rSoundAttributeSe;
    ASSERT_TRUE(attr->resize(2));
    rSoundAttributeSe::cSoundAttributeSeData* row = attr->getData(1);
    row->mUseFindIntersect = true;
    row->mReqType = 0;
    row->mSeReqId[0] = 9;
    mUnit.setAttributeSe(attr);
    mUnit.setAttributeReq(mSe, 0);

    Def* d = define(1, 0);
    d->mAttributeSeFlag = true;
    // With the attribute flag set this number no longer names a request; it selects row 1, and the
    // row supplies kind and request number.
    d->mSeReqNo[0] = 1;  // the attribute row
    d->mSeJointAttachFlag = false;
    mModel.mPos = {3.0f, 5.0f, 0.0f, 0.0f};

    frame(0);
    EXPECT_EQ(frame(0x1), Ops{}) << "nothing under the sound";
    ASSERT_EQ(mUnit.probes.size(), 2u);
    // The sound has no joint, so the probe is centred on the model position. It runs from 10 above
    // to 10 below: 5 + 10 = 15 down to 5 - 10 = -5, with x unchanged at 3.
    EXPECT_FLOAT_EQ(mUnit.probes[0].y, 15.0f);
    EXPECT_FLOAT_EQ(mUnit.probes[1].y, -5.0f);
    EXPECT_FLOAT_EQ(mUnit.probes[1].x, 3.0f);

    mUnit.groundHit = 1;
    frame(0);
    ASSERT_EQ(frame(0x1), Ops{"se-at"});
    EXPECT_EQ(mUnit.calls[0].res, mSe);
    EXPECT_EQ(mUnit.calls[0].no, 9);

    // A row of kind 1 takes the unit's first request slot; -1 plays nothing.
    row->mReqType = 1;
    row->mSeReqId[0] = 0xFFFFFFFFu;
    frame(0);
    EXPECT_EQ(frame(0x1), Ops{});
    row->mSeReqId[0] = 4;
    row->mUseFindIntersect = false;
    // The probe would report nothing again, yet the sound plays, because this row no longer asks
    // for ground.
    mUnit.groundHit = 0;
    frame(0);
    ASSERT_EQ(frame(0x1), Ops{"se-at"});
    EXPECT_EQ(mUnit.calls[0].no, 4);

    // The unit lets go of the resource before the test releases the reference it got from new.
    mUnit.setAttributeSe(nullptr);
    attr->release();
}

TEST_F(MotionSeUnit, TheModelsOwnSequenceMaskIsRead) {
    // Without a bound motion the identifiers read 0: definition 0 plays.
    define(0, 3);
    mUnit.useRows = false;
    // On the unit's default page, layer 0 takes its bits from word 2 of the motion slot; bit 3
    // selects the entry defined above.
    mModel.getMotionSlot(0).mSequence[2] = 1u << 3;
    // The argument has no effect here, since the recorded mask is bypassed. The rise comes from
    // the model's word, which this first frame sees as newly set.
    frame(0);
    EXPECT_EQ(mUnit.calls.size(), 1u);
    mUnit.setPageNo(5);  // a page the motions do not have
    // The bit is lowered for one frame and raised again, so silence afterwards is due to the page
    // and not to a held bit.
    mModel.getMotionSlot(0).mSequence[2] = 0;
    frame(0);
    mModel.getMotionSlot(0).mSequence[2] = 1u << 3;
    frame(0);
    EXPECT_EQ(mUnit.calls.size(), 0u);
}

}  // namespace

}  // namespace motion_se_test
