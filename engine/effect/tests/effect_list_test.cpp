// The effect list: header and tables, entry records and what they record
// of the named resources, refusal of damaged files, self-naming lists and
// saving.

#include <gtest/gtest.h>

#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/tests/effect_support.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/rGrassWind.h"

using namespace fxtest;

namespace {

// Lists reach the tests in two ways. Most are parsed from a stream into a local object, which
// gives direct access to records and to refused loads. Those that name each other are registered
// as files and fetched through the manager, so that their links are resolved by path.
class EffectListTest : public ManagerFixture {
protected:
    // Loads the list from the file of that path.
    rEffectList* load(const char* path) {
        // The caller owns the reference it gets and must release it.
        return static_cast<rEffectList*>(mManager->getResource(&rEffectList::DTI, path, sResource::REQ_LOAD_NOW));
    }
};

TEST_F(EffectListTest, UnitGeneratorListHasARecordMore) {
    EflBuilder b(5, 1);
    for (u32 i = 0; i < 5; ++i) b.entry(i, word(b.emitter(), 0), 0, 0, 0);
    const u32 unitEmitter = b.emitter();
    // The flag word is 0x132: the unit generator type 2 sits in the lowest bits and the move type
    // 3 starts at bit 4.
    const Bytes f = b.file(0x100 | 0x2 | (3 << 4), 30.0f, unitEmitter, 0);
    rEffectList list;
    ASSERT_TRUE(list.load(Stream(f)));
    EXPECT_EQ(list.getListNum(), 5u);
    EXPECT_EQ(list.getRecordCount(), 6u);
    EXPECT_EQ(list.getUnitGeneratorType(), 2u);
    EXPECT_EQ(list.getUnitMoveType(), 3u);
    // The unit generator's record follows those of the entries, so with five entries it has index
    // 5.
    EXPECT_TRUE(list.getEntry(5)->isComplete());
    EXPECT_FLOAT_EQ(list.mBaseFps, 30.0f);
    // The same bytes come back, the flag word's unused bits 12-19 and the
    // reserved word as zero.
    Bytes noisy = f;
    put32(noisy, 20, get32(f, 20) | 0x000FF000u);
    put32(noisy, 28, 0x12345678);
    rEffectList again;
    ASSERT_TRUE(again.load(Stream(noisy)));
    // The result is compared with the clean bytes, not with the noisy ones that were loaded.
    EXPECT_EQ(saved(again), f);
}

TEST_F(EffectListTest, EntryRecordsByGeneratorType) {
    resident(&rRenderTargetTexture::DTI, "rt\\only");
    file("fx\\a", "ean", eanFile({1}, 0, 0));
    EflBuilder b(5, 1);
    const u32 e = b.emitter();
    // The animation name is empty and the texture is named but does not exist, which gives one NO_
    // flag and one MISSING_ flag.
    b.entry(0, word(e, 0), word(b.standard("", "tex\\none"), 0), 0, 0);  // billboard: animation required
    b.entry(1, word(e, 0), word(b.standard("", "rt\\only"), 1), 0, 0);  // polyline: optional
    b.entry(2, word(e, 0), word(b.standard("fx\\a", "", "", 0x400), 2), 0, 0);  // no texture 0
    b.entry(3, word(e, 0), word(b.standard("fx\\missing", "rt\\only"), 3), 0, 0);
    b.entry(4, word(e, 0), word(b.standard(), 10), 0, 0);  // light: nothing resolved
    rEffectList list;
    ASSERT_TRUE(list.load(Stream(b.file())));
    struct Case {
        u32 missing;
        bool complete;
        u32 exclusion;
    };
    // One row per entry, in order. RENDER_TARGET0 only records what kind of texture was found:
    // entry 1 has it and is complete, while entry 3 is incomplete because its animation is
    // missing. The light in entry 4 has the same kind of block as the others, yet no flag is set
    // for its empty names.
    const Case cases[] = {
        {rEffectList::NO_ANIM | rEffectList::MISSING_TEXTURE0, false, 0},
        {rEffectList::RENDER_TARGET0, true, 0},
        {rEffectList::NO_TEXTURE0, false, rEffectList::EXCLUDE_PARAM_FLAG},
        {rEffectList::MISSING_ANIM | rEffectList::RENDER_TARGET0, false, 0},
        {0, true, rEffectList::EXCLUDE_LIGHT},
    };
    for (u32 i = 0; i < 5; ++i) {
        const auto* r = list.getEntry(i);
        EXPECT_EQ(r->mMissingFlags, cases[i].missing) << i;
        EXPECT_EQ(r->isComplete(), cases[i].complete) << i;
        EXPECT_EQ(r->mExclusionMask, cases[i].exclusion) << i;
    }
    EXPECT_NE(list.getEntry(1)->mpTexture[0], nullptr);
    EXPECT_FLOAT_EQ(list.getEntry(1)->mParamA, 0.5f);
    EXPECT_NE(list.getEntry(2)->mpEffectAnim, nullptr);
    EXPECT_FLOAT_EQ(list.getEntry(4)->mParamA, 0.0f);  // not a standard block
    EXPECT_TRUE(hasStandardParams(25));
    EXPECT_FALSE(hasStandardParams(24));
    EXPECT_FALSE(hasStandardParams(27));
}

// Force entries name a grass wind animation: loaded, missing or none.
TEST_F(EffectListTest, ForceEntriesResolveTheirGrassWind) {
    Bytes grw = {'G', 'R', 'W', 0, 0x44, 0x0D, 0, 0};
    grw.resize(26);  // no tracks
    file("fx\\wind", "grw", grw);
    EflBuilder b(3, 1);
    const u32 e = b.emitter();
    const char* paths[3] = {"fx\\wind", "fx\\nowind", ""};
    for (u32 i = 0; i < 3; ++i) {
        // A force block has a layout of its own, with the path of the wind animation at byte 64.
        Bytes force(128);
        putText(force, 64, paths[i]);
        b.entry(i, word(e, 0), word(b.block(force), 24), 0, 0);
    }
    rEffectList list;
    ASSERT_TRUE(list.load(Stream(b.file())));
    EXPECT_NE(list.getEntry(0)->mpGrassWind, nullptr);
    EXPECT_TRUE(list.getEntry(0)->mpGrassWind->isKindOf(&rGrassWind::DTI));
    EXPECT_TRUE(list.getEntry(0)->isComplete());
    // A path that leads nowhere and an empty path are told apart by different flags.
    EXPECT_EQ(list.getEntry(1)->mMissingFlags, rEffectList::MISSING_GRASS_WIND);
    EXPECT_EQ(list.getEntry(2)->mMissingFlags, rEffectList::NO_GRASS_WIND);
}

TEST_F(EffectListTest, DamagedTablesAndHeaderBlocksRefuseTheFile) {
    EflBuilder b(1, 1);
    b.entry(0, word(b.emitter(), 0), 0, 0, 0);
    // The empty chain gives the file an option block, which the damaged copies below need.
    b.chain("");
    const Bytes good = b.file();
    rEffectList list;
    ASSERT_TRUE(list.load(Stream(good)));
    Bytes tables = good;
    put16(tables, 16, 4000);  // a list table longer than the body
    Bytes option = good;
    // Points the option block far past the end of the body.
    put32(option, 44, 0x100000);
    Bytes chain = good;
    // The option block is found at its body offset after the 48 bytes of the header. Its field at
    // byte 10 is given an offset outside the body.
    put16(chain, 48 + b.mOption + 10, 0xFFF0);
    Bytes shortBody = good;
    // A single missing byte at the end is enough for a refusal.
    shortBody.resize(shortBody.size() - 1);
    Bytes zero = good;
    put32(zero, 8, 0);
    // Shorter than the 48 bytes of a header.
    Bytes header(40, 0);
    // The same list takes every bad file in turn, so it must still hold the one entry of the good
    // file after each refusal.
    for (const Bytes& bad : {tables, option, chain, shortBody, zero, header}) {
        EXPECT_FALSE(list.load(Stream(bad)));
        EXPECT_EQ(list.getListNum(), 1u);  // the old contents stay
        EXPECT_EQ(list.getRecordCount(), 1u);
    }
}

TEST_F(EffectListTest, EntriesOutsideTheBodyOrPastTheJointTableAreMarked) {
    EflBuilder b(4, 2);
    const u32 e = b.emitter();
    // With two joints the valid indices are 0 and 1; entry 3 uses 1, the last valid one.
    b.entry(0, word(e, 2), 0, 0, 0);  // joint index 2 of 2
    b.entry(1, word(0xFFFFF, 0), 0, 0, 0);  // emitter block past the body
    // The emitter block is already in the body, so the offset chosen here is 0xFFFF, past the end.
    b.entry(2, word(e, 1), word(b.body().size() > 0 ? 0xFFFF : 0, 0), 0, 0);
    b.entry(3, word(e, 1), 0, 0, 0);
    rEffectList list;
    ASSERT_TRUE(list.load(Stream(b.file())));
    // Damage within an entry does not refuse the file, unlike damage to the tables. Only the
    // record is marked, and the sound entry 3 stays complete.
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_TRUE(list.getEntry(i)->mMissingFlags & rEffectList::MISSING_DAMAGED) << i;
        EXPECT_FALSE(list.getEntry(i)->isComplete()) << i;
    }
    EXPECT_TRUE(list.getEntry(3)->isComplete());
}

TEST_F(EffectListTest, ListsNamingThemselvesFindNothingThere) {
    // a chains to itself; b's child list is c, whose chain names b.
    EflBuilder a(1, 1);
    a.entry(0, word(a.emitter(), 0), 0, 0, 0);
    a.chain("fx\\a");
    file("fx\\a", "efl", a.file());
    EflBuilder b(1, 1);
    b.entry(0, word(b.emitter(), 0), 0, 0, word(b.moveWithLinks("fx\\c", ""), 0));
    file("fx\\b", "efl", b.file());
    EflBuilder c(1, 1);
    c.entry(0, word(c.emitter(), 0), 0, 0, 0);
    c.chain("fx\\b");
    file("fx\\c", "efl", c.file());

    rEffectList* la = load("fx\\a");
    ASSERT_NE(la, nullptr);
    // The list is still being loaded when its own name comes up, so the link stays null and no
    // list holds a reference to itself.
    EXPECT_EQ(la->getNextList(), nullptr);
    rEffectList* lb = load("fx\\b");
    ASSERT_NE(lb, nullptr);
    const auto* rb = lb->getEntry(0);
    // The link from b to c is kept, and only the one that would close the circle is dropped.
    ASSERT_NE(rb->mpChildList[0], nullptr);
    EXPECT_EQ(rb->mpChildList[0]->getNextList(), nullptr);  // c's chain back to b found nothing
    EXPECT_EQ(rb->mExclusionMask, rEffectList::EXCLUDE_COLLISION);
    EXPECT_TRUE(rb->isComplete());
    la->release();
    lb->release();
}

TEST_F(EffectListTest, NextListAndReleaseDropEveryReference) {
    EflBuilder next(1, 1);
    next.entry(0, word(next.emitter(), 0), 0, 0, 0);
    file("fx\\next", "efl", next.file());
    file("fx\\a", "ean", eanFile({1}, 0, 0));
    EflBuilder b(1, 1);
    b.entry(0, word(b.emitter(), 0), word(b.standard("fx\\a", "rt\\x"), 0), 0, 0);
    b.chain("fx\\next");
    cResource* rt = resident(&rRenderTargetTexture::DTI, "rt\\x");
    // The texture is already resident before the load, so its count can be compared before, during
    // and after the list's use of it.
    const s32 before = rt->getRefCount();
    rEffectList list;
    ASSERT_TRUE(list.load(Stream(b.file())));
    ASSERT_NE(list.getNextList(), nullptr);
    EXPECT_EQ(rt->getRefCount(), before + 1);
    cResource* anim = list.getEntry(0)->mpEffectAnim;
    ASSERT_NE(anim, nullptr);
    // This extra reference keeps the animation alive past the unload so that its count can be
    // read: 2 with the list's own, then 1 when the list has dropped it.
    anim->addRef();
    EXPECT_EQ(anim->getRefCount(), 2);
    list.unload();
    EXPECT_EQ(rt->getRefCount(), before);
    EXPECT_EQ(anim->getRefCount(), 1);
    anim->release();
    // Unloading empties the list itself as well, not just its links.
    EXPECT_EQ(list.getRecordCount(), 0u);
    EXPECT_TRUE(list.getJointShare());
}

}  // namespace
