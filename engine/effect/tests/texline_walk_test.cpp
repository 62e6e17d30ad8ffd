// The draw walk that the texline, line and primitive-model draws share:
// after a particle, the next one of the active list whose slot index has no
// bit of the thinning mask's two low bits, for every mask and every start
// of an active list of mixed slots.

#include <gtest/gtest.h>

#include <vector>

#include "engine/effect/cParticleGeneratorTexline.h"

namespace texline_walk_test {

using G = cParticleGeneratorTexline;

TEST(TexlineWalkTest, TheNextDrawableParticleSkipsTheMaskedSlots) {
    // An active list in the order the pool may leave it.
    const u16 slots[] = {3, 0, 5, 6, 1, 4, 7, 2, 8, 12};
    constexpr size_t kCount = sizeof slots / sizeof slots[0];
    std::vector<ParticleRecord> list(kCount);
    for (size_t i = 0; i < kCount; ++i) {
        list[i] = ParticleRecord{};
        list[i].mIndex = slots[i];
        list[i].mpNext = i + 1 < kCount ? &list[i + 1] : nullptr;
    }
    // Masks beyond the two low bits thin as their low bits do.
    for (const u32 mask : {0u, 1u, 2u, 3u, 4u, 5u, 0xFFu}) {
        SCOPED_TRACE(mask);
        for (size_t from = 0; from < kCount; ++from) {
            const ParticleRecord* want = nullptr;
            for (size_t k = from + 1; k < kCount && !want; ++k)
                if ((slots[k] & mask & 3u) == 0) want = &list[k];
            EXPECT_EQ(G::findNextDrawableParticle(&list[from], mask), want) << "after slot " << slots[from];
        }
        EXPECT_EQ(G::findNextDrawableParticle(nullptr, mask), nullptr);
    }
    // Mask 3 keeps only the slots divisible by four: 0, 4, 8 and 12 in list
    // order.
    std::vector<u16> kept;
    for (const ParticleRecord* r = ParticleDraw::findFirstDrawn(&list[0], 3); r; r = G::findNextDrawableParticle(r, 3))
        kept.push_back(r->mIndex);
    EXPECT_EQ(kept, (std::vector<u16>{0, 4, 8, 12}));
}

}  // namespace texline_walk_test
