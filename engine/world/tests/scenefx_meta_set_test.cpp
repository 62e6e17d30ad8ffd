// The meta-set unit: the objects a resource makes, the entries of the XML
// form with their records' values, replacement, and the prune of dead units.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/world/uMetaSet.h"
#include "engine/zone/cMetaSetPropertyData.h"
#include "engine/zone/rMetaSetXml.h"

namespace scenefxmetaset {

// Tests fill a resource with object records, give it to a meta-set unit and look at the objects
// and entries it makes. Piece is a unit with one registered property, and Plain is an object that
// is not a unit, so both ways of disposing of old objects can be seen. HeldSet owns the test's
// reference to the resource, and Made collects the created units and deletes them at the end,
// because the meta-set unit leaves them alive.
class Piece : public cUnit {
    VX_DTI_DECLARE(Piece)

public:
    void registerProperties(VxPropertyList* list) override {
        cUnit::registerProperties(list);
        // The name has to match the one HeldSet::piece() puts in the property data; that is how a
        // record's value reaches mValue.
        list->addMember<VX_TYPE_U32>(this, "mValue", &mValue);
    }
    u32 mValue = 0;
};

class Plain : public VxObject {
    VX_DTI_DECLARE(Plain)

public:
    // The count is static and runs on across tests, so a test compares it with a value taken
    // beforehand.
    ~Plain() override { ++sDeleted; }
    static inline u32 sDeleted = 0;
};

}  // namespace scenefxmetaset

VX_DTI_DEFINE_NAMED(scenefxmetaset::Piece, "SceneFxMetaSetPiece", cUnit, 0);
VX_DTI_DEFINE_NAMED(scenefxmetaset::Plain, "SceneFxMetaSetPlain", VxObject, 0);

namespace {

using scenefxmetaset::Piece;
using scenefxmetaset::Plain;

// A set held by the test; records of Piece with mValue, or of Plain.
struct HeldSet {
    HeldSet() : p(new rMetaSetXml()) { p->mRefCount = 1; }
    ~HeldSet() { p->release(); }
    void piece(bool create, u32 value) {
        auto* r = new rMetaSetXml::ObjectData();
        r->mDTI = Piece::DTI.getId();
        r->mAutoCreation = create;
        auto* d = new cMetaSetPropertyData();
        d->setup("mValue", VX_TYPE_U32, 1);
        // Writes element 0 of the single-element property as four raw bytes, matching VX_TYPE_U32.
        d->setValue(0, &value, 4);
        r->mInitPropertyList.push(d);
        p->addRecord(r);
    }
    // Leaves the creation flag at its default, which does make an object, as the replacement test
    // shows.
    void plain() {
        auto* r = new rMetaSetXml::ObjectData();
        r->mDTI = Plain::DTI.getId();
        p->addRecord(r);
    }
    rMetaSetXml* p;
};

// The units the test ends up owning.
struct Made {
    // Must run after the meta-set unit is gone, so the tests declare Made before the unit; locals
    // are destroyed in reverse order.
    ~Made() {
        for (cUnit* u : units) delete u;
    }
    void take(const VxArray& list) {
        // as<cUnit>() gives null for a Plain, so it is skipped here and stays for the meta-set
        // unit to delete.
        for (u32 i = 0; i < list.getLength(); ++i)
            if (auto* u = list.get(i) ? list.get(i)->as<cUnit>() : nullptr) units.push_back(u);
    }
    std::vector<cUnit*> units;
};

TEST(MetaSetUnit, EntriesOnlyForRecordsThatCreate) {
    HeldSet set;
    set.piece(false, 1);
    set.piece(true, 42);
    Made made;
    {
        uMetaSet unit;
        EXPECT_EQ(unit.mDrawMode, 1u);
        unit.setResource(set.p);
        EXPECT_EQ(set.p->mRefCount, 2);
        ASSERT_EQ(unit.getEntryCount(), 1u);
        // The key is the record's index in the resource, not the entry's position: record 0
        // creates nothing, so the first entry has key 1.
        EXPECT_EQ(unit.getEntry(0)->mKey, 1u);
        EXPECT_EQ(unit.getEntry(0)->mIsNotUnit, 0u);
        ASSERT_EQ(unit.getObjects().getLength(), 1u);
        auto* piece = static_cast<Piece*>(unit.getObjects().get(0));
        EXPECT_EQ(piece->mValue, 42u);
        made.take(unit.getObjects());

        unit.setResource(set.p);  // the same resource: nothing happens
        EXPECT_EQ(unit.getObjects().get(0), piece);
        EXPECT_EQ(set.p->mRefCount, 2);

        unit.setResource(nullptr);  // released; lists and objects stay
        EXPECT_EQ(set.p->mRefCount, 1);
        EXPECT_EQ(unit.getEntryCount(), 1u);
        EXPECT_TRUE(piece->isActive());
    }
    EXPECT_TRUE(made.units[0]->isActive()) << "destroying the unit leaves the units it made alive";
}

TEST(MetaSetUnit, ReplacingTheResourceKillsUnitsAndDeletesOtherObjects) {
    HeldSet first, second;
    first.piece(true, 1);
    first.plain();
    second.piece(true, 2);
    Made made;
    uMetaSet unit;
    unit.setResource(first.p);
    ASSERT_EQ(unit.getEntryCount(), 2u);
    EXPECT_EQ(unit.getEntry(1)->mIsNotUnit, 1u);
    made.take(unit.getObjects());
    const u32 deleted = Plain::sDeleted;
    unit.setResource(second.p);
    // A replaced unit is marked as dying but not freed, so the pointer held in made is still
    // valid.
    EXPECT_EQ(made.units[0]->getState(), cUnit::STATE_DYING);
    EXPECT_EQ(Plain::sDeleted, deleted + 1);
    ASSERT_EQ(unit.getEntryCount(), 1u);
    // Collects the unit of the second resource too, so both get deleted.
    made.take(unit.getObjects());
    unit.setResource(nullptr);
}

TEST(MetaSetUnit, PruneDropsDeadUnitsAndKeepsTheOrder) {
    HeldSet set;
    // Records 2, 5 and 9 create units with the values 102, 105 and 109, which lets the checks tell
    // keys from positions.
    for (u32 i = 0; i < 10; ++i) set.piece(i == 2 || i == 5 || i == 9, 100 + i);
    Made made;
    uMetaSet unit;
    unit.setResource(set.p);
    made.take(unit.getObjects());
    ASSERT_EQ(unit.getEntryCount(), 3u);
    unit.move();
    EXPECT_EQ(unit.getEntryCount(), 3u) << "nothing dead yet";
    // kill() just marks the unit; its entry and object leave the two lists at the next move().
    static_cast<cUnit*>(unit.getEntry(0)->mpObject)->kill();  // key 2
    unit.move();
    ASSERT_EQ(unit.getEntryCount(), 2u);
    EXPECT_EQ(unit.getEntry(0)->mKey, 5u);
    EXPECT_EQ(unit.getEntry(1)->mKey, 9u);
    // Entries and objects are pruned together, so the same position still means the same unit in
    // both lists.
    ASSERT_EQ(unit.getObjects().getLength(), 2u);
    EXPECT_EQ(static_cast<Piece*>(unit.getObjects().get(0))->mValue, 105u);
    EXPECT_EQ(static_cast<Piece*>(unit.getObjects().get(1))->mValue, 109u);
    unit.setResource(nullptr);
}

}  // namespace
