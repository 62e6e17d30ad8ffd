/*
 * Checks the emergency settings resource: its defaults, its property listing, a save and load
 * round trip, and the refusal of broken files. One table describes the 17 byte fields with name,
 * member and default, and at() turns a row into the field of a given object. Files exist only in
 * memory: fileOf() saves into a growing stream and loadBytes() reads such bytes back. A field
 * added to the resource needs a row at its place in the listing and a new count in the property
 * test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "game/common/rQelEmergency.h"

namespace {

// Exactly one of the two member pointers is set: scalar for a single value, step for an array with
// one value per step. The index matters only with step.
struct Field {
    const char* name;
    u8 rQelEmergency::*scalar;
    u8 (rQelEmergency::*step)[rQelEmergency::kSteps];
    u32 index;
    u8 def;
};

// In the order of the property listing.
const Field kFields[] = {
    {"MaxHP", &rQelEmergency::mMaxHP, nullptr, 0, 24},
    {"NormalDamage", &rQelEmergency::mNormalDamage, nullptr, 0, 2},
    {"FinalAttakDamage", &rQelEmergency::mFinalAttackDamage, nullptr, 0, 1},
    {"Bet", &rQelEmergency::mBet, nullptr, 0, 1},
    {"ButtonWait", &rQelEmergency::mButtonWait, nullptr, 0, 15},
    {"Win", &rQelEmergency::mWin, nullptr, 0, 2},
    {"FinalAttackTimer", &rQelEmergency::mFinalAttackTimer, nullptr, 0, 20},
    {"LastVoiceHP", &rQelEmergency::mLastVoiceHP, nullptr, 0, 5},
    {"FinalEntryHP 1", nullptr, &rQelEmergency::mFinalEntryHP, 0, 6},
    {"FinalAttackOccur 1", nullptr, &rQelEmergency::mFinalAttackOccur, 0, 90},
    {"Hit 1", nullptr, &rQelEmergency::mHit, 0, 25},
    {"FinalEntryHP 2", nullptr, &rQelEmergency::mFinalEntryHP, 1, 12},
    {"FinalAttackOccur 2", nullptr, &rQelEmergency::mFinalAttackOccur, 1, 60},
    {"Hit 2", nullptr, &rQelEmergency::mHit, 1, 75},
    {"FinalEntryHP 3", nullptr, &rQelEmergency::mFinalEntryHP, 2, 24},
    {"FinalAttackOccur 3", nullptr, &rQelEmergency::mFinalAttackOccur, 2, 30},
    {"Hit 3", nullptr, &rQelEmergency::mHit, 2, 100},
};

// Returns a reference, so the tests both read and write through it. The row "Hit 2" has no scalar
// and index 1, which gives r.mHit[1].
u8& at(rQelEmergency& r, const Field& f) { return f.scalar ? r.*f.scalar : (r.*f.step)[f.index]; }

void expectDefaults(rQelEmergency& r) {
    for (const Field& f : kFields) EXPECT_EQ(f.def, at(r, f)) << f.name;
}

// The stream starts with 0x1000 bytes of room, but only what was written, up to tell(), is copied;
// a cut file can then be made from the true size.
std::vector<u8> fileOf(rQelEmergency& r) {
    VxMemoryStream out(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    EXPECT_TRUE(r.save(&out));
    return std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell());
}

bool loadBytes(rQelEmergency& r, std::vector<u8>& bytes) {
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return r.load(&in);
}

}  // namespace

TEST(EmergencyResource, DefaultsFromTheRecordAndAfterClearing) {
    VxObject* made = VxDTI::findByName("rQelEmergency", &VxObject::DTI)->newInstance();
    auto* r = dynamic_cast<rQelEmergency*>(made);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(18u, r->mAttr);
    EXPECT_STREQ("ika", r->getExtension());
    expectDefaults(*r);
    // No default is 200, so a field that unload() forgot to reset would show up.
    for (const Field& f : kFields) at(*r, f) = 200;
    r->unload();
    expectDefaults(*r);
    delete made;
}

TEST(EmergencyResource, PropertiesFollowTheBaseInTheirOrder) {
    rQelEmergency r;
    VxPropertyList base;
    // The qualified call runs the base class's registration alone, which tells how many properties
    // precede the resource's own.
    static_cast<cResource&>(r).cResource::registerProperties(&base);
    VxPropertyList list;
    r.registerProperties(&list);
    const u32 first = base.getCount();
    ASSERT_EQ(first + 17, list.getCount());
    for (u32 i = 0; i < 17; ++i) {
        const VxProperty* p = list.getAt(first + i);
        EXPECT_STREQ(kFields[i].name, p->getName());
        EXPECT_STREQ("u8", p->getTypeName());
        EXPECT_EQ(1u, p->getAttr()) << p->getName();
    }
}

TEST(EmergencyResource, ValuesSurviveSaveAndLoad) {
    rQelEmergency r;
    // The fields get 1 to 17, all different, so two fields swapped between saving and loading
    // would be noticed.
    u8 v = 1;
    for (const Field& f : kFields) at(r, f) = v++;
    std::vector<u8> bytes = fileOf(r);
    ASSERT_GE(bytes.size(), 8u);
    // Four bytes are compared: the three letters and the zero that ends the string.
    EXPECT_EQ(0, std::memcmp(bytes.data(), "QDT", 4));
    EXPECT_EQ(2, bytes[6] | bytes[7] << 8);  // format id

    rQelEmergency back;
    ASSERT_TRUE(loadBytes(back, bytes));
    v = 1;
    for (const Field& f : kFields) EXPECT_EQ(v++, at(back, f)) << f.name;
}

TEST(EmergencyResource, BrokenFilesLeaveTheValues) {
    rQelEmergency r;
    r.mMaxHP = 40;
    r.mHit[2] = 77;
    const std::vector<u8> good = fileOf(r);

    std::vector<u8> otherFormat = good;
    // Byte 6 is the low byte of the format id, so the id changes from 2 to 3 while the rest of the
    // file stays good.
    otherFormat[6] = 3;
    std::vector<u8> cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    std::vector<u8> badMagic = good;
    badMagic[0] = 'X';
    std::vector<u8> empty;
    for (std::vector<u8>* bytes : {&otherFormat, &cut, &badMagic, &empty}) {
        rQelEmergency back;
        // Differs from the default 2, so the check below can tell untouched values from values
        // reset to defaults. Likewise mMaxHP must stay 24 and not become the file's 40.
        back.mWin = 9;
        EXPECT_FALSE(loadBytes(back, *bytes));
        EXPECT_EQ(9, back.mWin);
        EXPECT_EQ(24, back.mMaxHP);
    }
    EXPECT_FALSE(r.load(nullptr));
    EXPECT_FALSE(r.save(nullptr));
}
