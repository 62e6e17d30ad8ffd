// The soft-body impact sound player: which entry of a sound table's group a
// strength chooses.
#include "engine/animation/cSoftBodySoundPlayer.h"

#include <gtest/gtest.h>

#include "engine/sound/rSoundPhysics.h"

namespace softbody_sound_test {

namespace {

using Entry = rSoundPhysicsSoftBody::cSoundPhysicsRequestData;

// A table with groups of the given ids and distances, indexed.
rSoundPhysicsSoftBody* table(const std::vector<std::pair<u32, f32>>& entries) {
    auto* t = new rSoundPhysicsSoftBody();
    for (const auto& [id, distance] : entries) {
        auto* e = new Entry();
        e->mId = id;
        e->mDistance = distance;
        t->getArray().push(e);
    }
    t->buildIndex();
    return t;
}

}  // namespace

TEST(SoftBodySound, TheFirstEntryTheStrengthReachesWins) {
    rSoundPhysicsSoftBody* t = table({{3, 0.0f}, {3, 10.0f}, {3, 5.0f}, {63, 1.0f}, {4, 2.0f}});
    cSoftBodySoundPlayer player;
    EXPECT_EQ(player.choose(3, 7.0f), -1);  // no table yet
    player.setResource(t);
    EXPECT_EQ(t->getRefCount(), 2);
    auto distance = [t](s32 i) { return i < 0 ? -100.0f : t->getData(static_cast<u32>(i))->mDistance; };
    EXPECT_EQ(distance(player.choose(3, 7.0f)), 5.0f);
    EXPECT_EQ(distance(player.choose(3, 12.0f)), 10.0f);
    EXPECT_EQ(distance(player.choose(3, 0.0f)), 0.0f);
    EXPECT_EQ(player.choose(3, -1.0f), -1);
    EXPECT_EQ(distance(player.choose(63, 1.0f)), 1.0f);
    EXPECT_EQ(player.choose(64, 100.0f), -1);
    EXPECT_EQ(player.choose(-1, 100.0f), -1);
    EXPECT_EQ(player.choose(5, 100.0f), -1);  // an id without entries
    // The attribute goes through the table's id conversion.
    t->mIdConvTbl[9] = 4;
    EXPECT_EQ(distance(player.choose(9, 2.0f)), 2.0f);
    // Null keeps the held table; playing without a model does nothing.
    player.setResource(nullptr);
    EXPECT_EQ(player.getResource(), t);
    player.play(3, 12.0f, nullptr, -1, nullptr);
    t->release();
}

}  // namespace softbody_sound_test
