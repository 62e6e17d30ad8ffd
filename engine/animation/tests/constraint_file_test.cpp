/*
 * Writes constraint resources to memory, loads them into fresh objects and compares the fields.
 * Raw files are built by nCnsFile::build, while the matrix and joint offset resources go through
 * their own save; both kinds are read back through load on a memory stream. A refused load must
 * leave the resource as it was, so the tests give fields known values first. The last two tests
 * also hand the loaded resource to a unit, which copies the values and holds a reference until its
 * resource is set to null.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/animation/rConstraint.h"
#include "engine/animation/rConstraintWriter.h"
#include "engine/animation/uCnsJointOffset.h"
#include "engine/animation/uCnsMatrix.h"
#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"

namespace constraint_file_test {

namespace {

// The bytes are taken by value, so callers can pass a temporary and it lives until the load has
// finished.
bool loadBytes(cResource* r, std::vector<u8> bytes) {
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return r->load(&s);
}

std::vector<u8> fileOf(const rConstraint& r) {
    std::vector<u8> b;
    EXPECT_TRUE(nCnsFile::build(r, &b));
    return b;
}

}  // namespace

TEST(ConstraintFiles, RawFilesLoadWhatTheWriterWrote) {
    // Each resource gets values that differ from one another, so two swapped fields would be
    // noticed.
    rCnsScaleNormalize scl;
    scl.mJointNo = 42, scl.mCnsID = 3, scl.mPri = 9;
    rCnsRotateLimit lim;
    lim.mData = {5, 2, 6, {1, 2, 3, 0}, {-1, -2, -3, 0}};
    rCnsLookAt lat;
    lat.mData = {1, 4, 7, 8, {0.5f, 1.5f, 2.5f, 0}};
    rCnsLookAtEyeball eye;
    eye.mREyeJointNo = 10, eye.mLEyeJointNo = 11, eye.mRotLimitUp = 12.5f;
    rCnsParent par;
    par.mData = {0x1234, 3, 4};

    rCnsScaleNormalize scl2;
    ASSERT_TRUE(loadBytes(&scl2, fileOf(scl)));
    EXPECT_EQ(scl2.mJointNo, 42u);
    EXPECT_EQ(scl2.mCnsID, 3u);
    EXPECT_EQ(scl2.mPri, 9u);
    rCnsRotateLimit lim2;
    ASSERT_TRUE(loadBytes(&lim2, fileOf(lim)));
    EXPECT_EQ(lim2.mData.axis, 6);
    EXPECT_EQ(lim2.mData.rotMin.z, -3.0f);
    rCnsLookAt lat2;
    ASSERT_TRUE(loadBytes(&lat2, fileOf(lat)));
    EXPECT_EQ(lat2.mData.targetJointNo, 8);
    EXPECT_EQ(lat2.mData.targetPos.y, 1.5f);
    rCnsLookAtEyeball eye2;
    // Set to something other than the expected 255, so the check below shows that the load wrote
    // the field and did not just leave it alone.
    eye2.mTargetJointNo = 1;
    ASSERT_TRUE(loadBytes(&eye2, fileOf(eye)));
    EXPECT_EQ(eye2.mTargetJointNo, 255u);
    EXPECT_EQ(eye2.mLEyeJointNo, 11u);
    EXPECT_EQ(eye2.mRotLimitUp, 12.5f);
    EXPECT_EQ(eye2.mRotLimitDown, 180.0f);
    rCnsParent par2;
    ASSERT_TRUE(loadBytes(&par2, fileOf(par)));
    EXPECT_EQ(par2.mData.attr, 0x1234);
    EXPECT_EQ(par2.mData.parentNo, 4);
}

TEST(ConstraintFiles, BadFilesAreRefusedWhole) {
    rCnsScaleNormalize good;
    good.mJointNo = 5;
    const std::vector<u8> bytes = fileOf(good);
    struct Case {
        const char* what;
        std::vector<u8> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    // Ten bytes end inside the header, whereas the next case lacks only the last data byte, so
    // both length checks are exercised.
    cases.push_back({"header cut", std::vector<u8>(bytes.begin(), bytes.begin() + 10)});
    cases.push_back({"data cut", std::vector<u8>(bytes.begin(), bytes.end() - 1)});
    std::vector<u8> version = bytes;
    version[4] = 1;
    cases.push_back({"version 1", version});
    std::vector<u8> magic = bytes;
    magic[0] = 'X';
    cases.push_back({"magic", magic});
    for (const Case& c : cases) {
        rCnsScaleNormalize r;
        // 77 and 66 occur in none of the files, so any partly applied load would show.
        r.mJointNo = 77;
        r.mPri = 66;
        EXPECT_FALSE(loadBytes(&r, c.bytes)) << c.what;
        EXPECT_EQ(r.mJointNo, 77u) << c.what;
        EXPECT_EQ(r.mPri, 66u) << c.what;
    }
    // Another class's file.
    rCnsLookAt other;
    EXPECT_FALSE(loadBytes(&other, bytes));
}

TEST(ConstraintFiles, MultiParentBlock) {
    std::vector<u8> b;
    // Six little-endian words form a 24-byte header, with the pair count 3 at byte 16 and mAttr2
    // at byte 20. All joint numbers follow, then all parent numbers: 1, 2, 3 and 4, 5, 6, not
    // alternating pairs.
    for (u32 v : {rCnsParentN::kMagic, 0u, 0u, 1000u, 3u, 9u}) {
        b.resize(b.size() + 4);
        writeLE32(b.data() + b.size() - 4, v);
    }
    b.insert(b.end(), {1, 2, 3, 4, 5, 6});
    rCnsParentN r;
    ASSERT_TRUE(loadBytes(&r, b));
    EXPECT_EQ(r.getJointNum(), 3u);
    EXPECT_EQ(r.mAttr2, 9u);
    EXPECT_EQ(r.getJointNo(2), 3);
    EXPECT_EQ(r.getParentNo(0), 4);
    EXPECT_EQ(fileOf(r), b);

    // Cut short, or more pairs than joint numbers: refused, the old block kept.
    std::vector<u8> cut(b.begin(), b.end() - 1);
    EXPECT_FALSE(loadBytes(&r, cut));
    std::vector<u8> huge = b;
    // Each pair takes two bytes, and twice 0x80000000 wraps to 0 in 32 bits. The size check must
    // not be fooled by that into accepting the file.
    writeLE32(huge.data() + 16, 0x80000000u);
    EXPECT_FALSE(loadBytes(&r, huge));
    EXPECT_EQ(r.getJointNum(), 3u);
    EXPECT_EQ(r.getParentNo(2), 6);

    // A header with a count of 0 is a valid file. It replaces the old block, and asking for a
    // joint beyond the count gives 255.
    std::vector<u8> none(b.begin(), b.begin() + 24);
    writeLE32(none.data() + 16, 0);
    ASSERT_TRUE(loadBytes(&r, none));
    EXPECT_EQ(r.getJointNum(), 0u);
    EXPECT_EQ(r.getJointNo(0), 255);
}

TEST(ConstraintFiles, MatrixObjectFile) {
    rCnsMatrix m;
    m.mJoint = 12;
    m.mMat.m[3][0] = 4.0f;
    m.mPri = 321;
    VxMemoryStream out(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    ASSERT_TRUE(m.save(&out));
    std::vector<u8> bytes(static_cast<const u8*>(out.getBuffer()),
                          static_cast<const u8*>(out.getBuffer()) + out.getSize());
    rCnsMatrix back;
    ASSERT_TRUE(loadBytes(&back, bytes));
    EXPECT_EQ(back.mJoint, 12u);
    EXPECT_EQ(back.mMat.m[3][0], 4.0f);
    EXPECT_EQ(back.mPri, 321u);
    // A raw file is not an object file; the resource keeps its values.
    rCnsScaleNormalize scl;
    EXPECT_FALSE(loadBytes(&back, fileOf(scl)));
    EXPECT_EQ(back.mJoint, 12u);

    // The unit takes joint, matrix, priority and identifier from it.
    uCnsMatrix unit;
    unit.setResource(&back);
    EXPECT_EQ(unit.mJointNo, 12u);
    EXPECT_EQ(unit.mPriority, 321u);
    EXPECT_EQ(unit.mMat.m[3][0], 4.0f);
    // One reference belongs to this test and one to the unit. The count must be back at 1 before
    // the function ends, because the resource lives on the stack.
    EXPECT_EQ(back.getRefCount(), 2);
    unit.setResource(&scl);  // another class: ignored
    EXPECT_EQ(unit.getResource(), &back);
    unit.setResource(nullptr);
    EXPECT_EQ(back.getRefCount(), 1);
}

TEST(ConstraintFiles, JointOffsetObjectFileFeedsTheUnit) {
    rCnsJointOffset r;
    r.mOrder = 4, r.mRot = {10, 20, 30, 0}, r.mScl = {2, 1, 1, 0}, r.mJoint = 12, r.mPri = 5;
    VxMemoryStream out(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    ASSERT_TRUE(r.save(&out));
    std::vector<u8> bytes(out.getBuffer(), out.getBuffer() + out.tell());
    rCnsJointOffset back;
    ASSERT_TRUE(loadBytes(&back, bytes));
    EXPECT_EQ(back.mOrder, 4u);
    EXPECT_EQ(back.mRot.z, 30.0f);
    EXPECT_EQ(back.mScl.x, 2.0f);
    // Half of a valid file still starts with a correct header, so the refusal has to come from
    // running out of data while reading.
    bytes.resize(bytes.size() / 2);
    EXPECT_FALSE(loadBytes(&back, bytes));  // cut short: refused, values kept
    EXPECT_EQ(back.mJoint, 12u);

    uCnsJointOffset unit;
    unit.setResource(&back);
    EXPECT_EQ(unit.mJointNo, 12u);
    EXPECT_EQ(unit.mPriority, 5u);
    EXPECT_EQ(unit.mRot.y, 20.0f);
    unit.setResource(nullptr);
    EXPECT_EQ(back.getRefCount(), 1);
}

}  // namespace constraint_file_test
