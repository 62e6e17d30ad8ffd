// The shadow system: identifiers, settings, ranking, hand-over and caches.

#include "ShadowFixture.h"
#include "engine/render/device/Texture.h"

using namespace shadowtest;

TEST_F(ShadowSystem, IdentifiersAreReplacedOnCollision) {
    EXPECT_EQ(system->reserveShadowId(64), 64u);
    // A taken candidate gets (counter + 60969) << 6.
    EXPECT_EQ(system->reserveShadowId(64), 3902016u);
    // Three collisions in a row: the third replacement comes back unchecked.
    EXPECT_EQ(system->reserveShadowId((60970u) << 6), (60970u) << 6);
    EXPECT_EQ(system->reserveShadowId((60971u) << 6), (60971u) << 6);
    // The first replacement used counter 0: 60969 << 6 = 3902016. This call draws counter 1 and
    // finds 60970 << 6 taken, draws counter 2 and finds 60971 << 6 taken, then returns counter 3,
    // which is 60972 << 6. The two reservations above exist only to block those values.
    EXPECT_EQ(system->reserveShadowId(64), (60970u + 2u) << 6);
    // Once released, the candidate no longer collides, so it comes back unchanged and uses up no
    // replacement.
    system->releaseShadowId(64);
    EXPECT_EQ(system->reserveShadowId(64), 64u);
}

TEST_F(ShadowSystem, FullIdentifierTableAnswersWithoutRecording) {
    // With room for two identifiers, 128 and 192 fill the table. A caller still gets its candidate
    // back when the table is full, but uniqueness is no longer checked for it.
    sShadow small(2);
    EXPECT_EQ(small.reserveShadowId(128), 128u);
    EXPECT_EQ(small.reserveShadowId(192), 192u);
    EXPECT_EQ(small.reserveShadowId(256), 256u);  // not recorded
    EXPECT_EQ(small.reserveShadowId(256), 256u);  // so no collision either
}

TEST_F(ShadowSystem, SettingsAreBroughtIntoRange) {
    // The fade distance is held one unit below the visible distance, so 5000 is cut to 3999.
    system->setFadeDistance(5000.0f);
    EXPECT_EQ(system->getFadeDistance(), 3999.0f);
    system->setFadeDistance(3000.0f);
    // The same one-unit gap is kept from the other side: with the fade at 3000, a visible distance
    // of 2000 is lifted to 3001 and the fade is left alone.
    system->setVisibleDistance(2000.0f);
    EXPECT_EQ(system->getVisibleDistance(), 3001.0f);

    struct Case {
        void (sShadow::*set)(u32);
        u32 (sShadow::*get)() const;
        u32 value, stored;
    };
    // Map sizes go up to the next multiple of 32: 100 becomes 128, 1 becomes 32, and 256 stays.
    // Near the top of the u32 range the result stops at 0xFFFFFFE0, the largest such multiple,
    // instead of wrapping to 0. The two counts are clamped, to at most 16 and to the range 1 to 2.
    const Case cases[] = {
        {&sShadow::setSpotShadowMapSize, &sShadow::getSpotShadowMapSize, 100, 128},
        {&sShadow::setSpotShadowMapSize, &sShadow::getSpotShadowMapSize, 256, 256},
        {&sShadow::setPointShadowMapSize, &sShadow::getPointShadowMapSize, 1, 32},
        {&sShadow::setPointShadowMapSize, &sShadow::getPointShadowMapSize, 0xFFFFFFFFu, 0xFFFFFFE0u},
        {&sShadow::setResourceNum, &sShadow::getResourceNum, 40, 16},
        {&sShadow::setCacheEnabledViewNum, &sShadow::getCacheEnabledViewNum, 0, 1},
        {&sShadow::setCacheEnabledViewNum, &sShadow::getCacheEnabledViewNum, 7, 2},
    };
    for (const Case& c : cases) {
        (system.get()->*c.set)(c.value);
        EXPECT_EQ((system.get()->*c.get)(), c.stored) << c.value;
    }
}

TEST_F(ShadowSystem, PropertiesAreRegisteredInOrder) {
    VxPropertyList list;
    system->registerProperties(&list);
    const char* names[] = {"mManagementEnable",
                           "ShadowMapCacheEnable",
                           "mContinuousShadowMapCacheValidation",
                           "mToleranceFrameLengthUpdateShadowMapCache",
                           "InvalidateAllShadowMapCache",
                           "mCacheEnabledViewNum",
                           "SpotShadowMapSize",
                           "SpotShadowMapType",
                           "PointShadowMapSize",
                           "PointShadowMapType",
                           "mQueryEnable",
                           "mQueryDispEnable",
                           "mQueryFrameLatencyTolerance",
                           "mQueryVisibleThresholdPixelNumber",
                           "mFadeDistance",
                           "mVisibleDistance",
                           "mResourceNum",
                           "mAttenuationDelta",
                           "mBlendWeightPriority",
                           "mThresholdPriorityDelta",
                           "mResourceGroup",
                           "Nodes"};
    // The list may start with other properties, so the names are compared with its tail. This must
    // be an assertion that stops the test, because the unsigned subtraction below would wrap if
    // the list were shorter.
    ASSERT_GE(list.getCount(), std::size(names));
    const u32 first = list.getCount() - static_cast<u32>(std::size(names));
    for (u32 i = 0; i < std::size(names); ++i) EXPECT_STREQ(list.getAt(first + i)->getName(), names[i]) << i;
    // Writing through the property goes through the setter.
    list.findByName("mResourceNum")->setU32(99);
    // The written 99 comes back as 16, the upper limit that setResourceNum applies.
    EXPECT_EQ(system->getResourceNum(), 16u);
}

TEST_F(ShadowSystem, GroupsBuildSetsAndCachePairs) {
    system->setResourceNum(16);
    system->setCacheEnabledViewNum(2);
    sShadow::ResourceGroup& spot = system->getGroup(0);
    EXPECT_EQ(spot.getResourceCount(), 16u);
    EXPECT_EQ(spot.mFreeDepth, 0u);  // cache off: no pairs
    ASSERT_NE(spot.getResource(15), nullptr);
    // Indices run from 0 to 15 for 16 sets, and the first one past the end answers with null.
    EXPECT_EQ(spot.getResource(16), nullptr);
    // Spot type 0: a depth map only, square.
    nDraw::Texture* map = spot.getResource(0)->mDepthMap;
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getWidth(), 128u);
    EXPECT_EQ(spot.getResource(0)->mpWorkMap, nullptr);
    // Point maps: a 3 x 2 atlas.
    nDraw::Texture* atlas = system->getGroup(1).getResource(0)->mDepthMap;
    ASSERT_NE(atlas, nullptr);
    // With faces of 128 texels the atlas is 3 x 128 = 384 wide and 2 x 128 = 256 high.
    EXPECT_EQ(atlas->getWidth(), 384u);
    EXPECT_EQ(atlas->getHeight(), 256u);

    system->setShadowMapCacheEnable(true);
    // There is one pair per set and cached view: 16 sets x 2 views = 32.
    EXPECT_EQ(spot.mFreeDepth, 32u);
    sShadow::ViewConsistentResource* pair = spot.popCache();
    ASSERT_NE(pair, nullptr);
    // Pairs are taken from the top of the free list, so the first one out of 32 has index 31.
    EXPECT_EQ(pair->mIndex, 31);
    EXPECT_TRUE(pair->mInUse);
    EXPECT_FALSE(spot.pushCache(nullptr));
    EXPECT_TRUE(spot.pushCache(pair));
    // Refusing a second return matters because the pair would otherwise be on the free list twice
    // and could be handed to two shadows.
    EXPECT_FALSE(spot.pushCache(pair));  // no longer in use
    EXPECT_FALSE(system->getGroup(1).pushCache(pair));
    // The refused returns left the count alone; it is back at 32 from the one valid push.
    EXPECT_EQ(spot.mFreeDepth, 32u);
}

TEST_F(ShadowSystem, UnchangedMapSizeDoesNotRebuild) {
    system->setResourceNum(1);
    sShadow::ResourceGroup& spot = system->getGroup(0);
    // The flag is raised by the build itself, so it has to be cleared before it can show whether a
    // later setter built again.
    ASSERT_TRUE(spot.hasLostContents());  // new maps
    spot.clearLostContents();
    // The comparison is made on the rounded size: 100 rounds up to 128, which equals the stored
    // value. The 200 below rounds up to 224 and does rebuild.
    system->setSpotShadowMapSize(100);  // 128 already
    EXPECT_FALSE(spot.hasLostContents());
    system->setSpotShadowMapSize(200);
    EXPECT_TRUE(spot.hasLostContents());
    EXPECT_EQ(spot.getResource(0)->mMapSize, 224u);
    system->setSpotShadowMapType(1);
    // Type 1 needs a work map and a depth-stencil map beside the depth map; type 0 has no work
    // map.
    EXPECT_NE(spot.getResource(0)->mpWorkMap, nullptr);
    EXPECT_NE(spot.getResource(0)->mpDepthStencilMap, nullptr);
}

TEST_F(ShadowSystem, WithoutManagementNothingIsRanked) {
    system->setResourceNum(4);
    TestShadow* a = add(100.0f);
    system->update();
    EXPECT_FALSE(assigned(a));
    // It starts at 1 so that the check below proves the failing call writes 0 rather than leaving
    // the output untouched.
    f32 attenuation = 1.0f;
    EXPECT_FALSE(system->getAttenuation(0, a, &attenuation));
    EXPECT_EQ(attenuation, 0.0f);
    EXPECT_EQ(state(a), nullptr);
}

TEST_F(ShadowSystem, RanksByPriorityAndListOrder) {
    system->mManagementEnable = true;
    system->mQueryEnable = false;
    // The limit of two counts spot and point shadows together. The point shadow takes one place
    // and twinA the other, so twinB gets nothing although the spot group has a second set.
    system->setResourceNum(2);
    TestShadow* far = add(300.0f);
    TestShadow* twinA = add(100.0f);
    TestShadow* twinB = add(100.0f);
    TestShadow* point = add(50.0f, 10.0f, uShadow::KIND_POINT);
    TestShadow* other = add(20.0f, 10.0f, uShadow::KIND_UNIFORM);
    system->update();
    // The point shadow ranks first; of the equal twins the earlier one next.
    EXPECT_EQ(system->getSlot(0, 0).mpNode->mpShadow, point);
    EXPECT_EQ(system->getSlot(0, 1).mpNode->mpShadow, twinA);
    EXPECT_TRUE(assigned(point));
    EXPECT_TRUE(assigned(twinA));
    EXPECT_FALSE(assigned(twinB));
    EXPECT_FALSE(assigned(far));
    EXPECT_FALSE(assigned(other));
    EXPECT_EQ(state(other), nullptr);  // neither spot nor point
    EXPECT_FALSE(assigned(point, 12));
    EXPECT_FALSE(assigned(point, 1));  // view 1 not shown
}

TEST_F(ShadowSystem, ResourceNumZeroRanksNothing) {
    system->mManagementEnable = true;
    TestShadow* a = add(100.0f);
    system->update();
    EXPECT_FALSE(assigned(a));
    // The state exists and carries a priority even though no set can be given out, so ranking data
    // is kept apart from the assignment.
    ASSERT_NE(state(a), nullptr);
    EXPECT_GT(state(a)->mPriority, 0.0f);
}

TEST_F(ShadowSystem, HandOverFadesTheHolderOutFirst) {
    system->mManagementEnable = true;
    system->mQueryEnable = false;
    system->setResourceNum(1);
    TestShadow* holder = add(1000.0f);
    system->update();
    ASSERT_EQ(setOf(holder), 0);
    // Entering the view with queries off, it switches on at once.
    EXPECT_EQ(state(holder)->mState, cShadowPriorityState::STATE_ON);
    EXPECT_EQ(state(holder)->mAttenuationFade, 1.0f);

    TestShadow* newcomer = add(100.0f);
    u32 frames = 0;
    // The cap of 40 frames ends the loop if the set never changes hands; the frame checks below
    // then fail instead of the test hanging.
    while (setOf(newcomer) != 0 && frames < 40) {
        system->update();
        ++frames;
        // In the frame of the hand-over the holder has already lost the set, so the checks below
        // no longer apply.
        if (setOf(newcomer) == 0) break;
        // Meanwhile the holder keeps the set and fades out.
        EXPECT_EQ(setOf(holder), 0) << frames;
        EXPECT_EQ(setOf(newcomer), -2) << frames;
    }
    // The fade moves by 0.1 a frame, so going from 1 to 0 takes about ten frames; the range leaves
    // room for the frames around the change of state.
    EXPECT_GE(frames, 10u);
    EXPECT_LE(frames, 12u);
    EXPECT_EQ(state(holder)->mState, cShadowPriorityState::STATE_OFF);
    // The newcomer has been in view for a while: it fades in.
    EXPECT_EQ(state(newcomer)->mState, cShadowPriorityState::STATE_FADE_IN);
    sShadow::Assignment a;
    ASSERT_TRUE(system->findAssignment(0, newcomer, &a));
    // One step of the fade-in has been made, from 0 to 0.1.
    EXPECT_NEAR(a.getAttenuation(), 0.1f, 1e-6f);
    EXPECT_TRUE(a.isVisible());
}

TEST_F(ShadowSystem, SmallPriorityMarginNeverTakesTheSet) {
    system->mManagementEnable = true;
    system->mQueryEnable = false;
    system->setResourceNum(1);
    TestShadow* holder = add(1000.0f);
    system->update();
    TestShadow* newcomer = add(990.0f);
    // Thirty frames are well beyond the 10 to 12 a hand-over takes, so a fade that had begun would
    // show.
    for (int i = 0; i < 30; ++i) system->update();
    // The newcomer really does rank higher. Without this check the test could pass merely because
    // the holder was ahead.
    ASSERT_GT(state(newcomer)->mPriority, state(holder)->mPriority);
    EXPECT_EQ(setOf(holder), 0);
    EXPECT_EQ(state(holder)->mState, cShadowPriorityState::STATE_ON);
    EXPECT_FALSE(assigned(newcomer));
}

TEST_F(ShadowSystem, FreedSetGoesToTheNewcomerAtOnce) {
    system->mManagementEnable = true;
    system->mQueryEnable = false;
    system->setResourceNum(1);
    TestShadow* holder = add(1000.0f);
    system->update();
    holder->place(6000.0f, 10.0f);  // out of reach: no priority, no attenuation
    TestShadow* newcomer = add(100.0f);
    // A single update is enough here: the holder's attenuation is already 0, so there is nothing
    // to fade out before the set moves.
    system->update();
    EXPECT_EQ(setOf(newcomer), 0);
}

TEST_F(ShadowSystem, UnregisterClearsBothSlotBuffers) {
    system->mManagementEnable = true;
    system->setResourceNum(2);
    add(100.0f);
    add(200.0f);
    system->update();
    // The second update fills the other slot buffer, so both refer to the shadow that is about to
    // go.
    system->update();
    // Erasing the entry destroys the shadow, which must take its node out of the system; a node
    // left in a slot would point to freed memory.
    shadows.erase(shadows.begin());
    // Two updates bring each buffer round once, and every occupied slot may name only the
    // surviving shadow.
    for (u32 b = 0; b < 2; ++b) {
        system->update();
        for (u32 s = 0; s < sShadow::kSlots; ++s) {
            const sShadow::Node* node = system->getSlot(0, s).mpNode;
            if (node) {
                EXPECT_EQ(node->mpShadow, shadows[0].get());
            }
        }
    }
    EXPECT_EQ(system->getNodeCount(), 1u);
    system->reset();
    EXPECT_EQ(system->getNodeCount(), 0u);
    EXPECT_EQ(system->getSlot(0, 0).mpNode, nullptr);
}

TEST_F(ShadowSystem, ResizeNodesShrinksAndGrows) {
    add(100.0f);
    add(200.0f);
    system->resizeNodes(1);
    EXPECT_EQ(system->getNodeCount(), 1u);
    system->resizeNodes(200);
    EXPECT_EQ(system->getNodeCount(), 200u);
    // Growing adds empty entries, so null here means an entry without a node, while null for 200
    // means an index past the end.
    EXPECT_EQ(system->getNode(199), nullptr);
    EXPECT_EQ(system->getNode(200), nullptr);
    system->update();  // empty nodes are skipped
    system->resizeNodes(1);
}

TEST_F(ShadowSystem, CachePairsFollowTheRankingOfTheLeadingViews) {
    system->mManagementEnable = true;
    system->setResourceNum(1);
    system->setShadowMapCacheEnable(true);
    TestShadow* a = add(100.0f);
    TestShadow* b = add(2000.0f);
    a->mShadowMapCacheEnable = true;
    a->mCacheCounter = 1;
    // The cache is marked valid by hand so that an invalidation during the update becomes visible.
    a->mCacheValid = true;
    system->update();
    sShadow::Node* na = system->findNode(a);
    ASSERT_NE(na->mpVCResource, nullptr);
    EXPECT_EQ(system->findNode(b)->mpVCResource, nullptr);
    // The new pair invalidated the cache of the managed shadow.
    EXPECT_FALSE(a->mCacheValid);
    // One set and one cached view make a single pair, and the first shadow now holds it.
    EXPECT_EQ(system->getGroup(0).mFreeDepth, 0u);

    // The shadow takes its maps and cache pair for the view.
    a->fetchViewAssignment(0);
    EXPECT_EQ(a->mpDepthMap, system->getGroup(0).getResource(0)->mDepthMap);
    EXPECT_EQ(a->mpCacheMap, na->mpVCResource->mDepthMapCache);
    EXPECT_TRUE(a->mDrawEnable);
    b->fetchViewAssignment(0);
    // A shadow without a set is left with no map, drawing off and attenuation 0, so nothing stale
    // from another view remains.
    EXPECT_EQ(b->mpDepthMap, nullptr);
    EXPECT_FALSE(b->mDrawEnable);
    EXPECT_EQ(b->mShadowAttn, 0.0f);

    // Out of the ranking: the pair goes back, and the next one takes it.
    sShadow::ViewConsistentResource* pair = na->mpVCResource;
    a->place(9000.0f, 10.0f);
    // With only one pair, the system has to take it back before handing pairs out; in the other
    // order the second shadow would go without for this frame.
    system->update();
    EXPECT_EQ(na->mpVCResource, nullptr);
    EXPECT_EQ(system->findNode(b)->mpVCResource, pair);
    EXPECT_EQ(system->getGroup(0).mFreeDepth, 0u);
    // This shadow still points to the maps it fetched for view 0, whereas the other one fetched no
    // depth map.
    a->releaseTargets();
}

TEST_F(ShadowSystem, DestroyTakesPairsBackFromAllNodes) {
    system->mManagementEnable = true;
    system->setResourceNum(2);
    system->setShadowMapCacheEnable(true);
    TestShadow* spot = add(100.0f);
    TestShadow* point = add(100.0f, 10.0f, uShadow::KIND_POINT);
    system->update();
    ASSERT_NE(system->findNode(spot)->mpVCResource, nullptr);
    ASSERT_NE(system->findNode(point)->mpVCResource, nullptr);
    // Destroying one group detaches the pairs of every node, including those of the other group.
    // The point pair goes back to its own free list, which is full again with 2 sets x 1 view = 2.
    system->getGroup(0).destroy();
    EXPECT_EQ(system->findNode(spot)->mpVCResource, nullptr);
    EXPECT_EQ(system->findNode(point)->mpVCResource, nullptr);
    EXPECT_EQ(system->getGroup(1).mFreeDepth, 2u);
}

TEST_F(ShadowSystem, LostContentsInvalidateEveryCache) {
    TestShadow* a = add(100.0f);
    a->mCacheCounter = 1;
    a->mCacheValid = true;
    // The build with the cache on invalidates once...
    system->setResourceNum(1);
    system->setShadowMapCacheEnable(true);
    EXPECT_FALSE(a->mCacheValid);
    a->mCacheCounter = 1;
    a->mCacheValid = true;
    // ...and the new maps' lost contents once more on the next update.
    system->update();
    EXPECT_FALSE(a->mCacheValid);
    // The update consumes the flag, which is why the next update leaves the cache valid. Otherwise
    // every frame would throw the caches away.
    EXPECT_FALSE(system->getGroup(0).hasLostContents());
    a->mCacheCounter = 1;
    a->mCacheValid = true;
    system->update();
    EXPECT_TRUE(a->mCacheValid);
}

TEST_F(ShadowSystem, CasterHashesOnlyWithContinuousValidation) {
    system->update();
    EXPECT_EQ(system->getCasterHash(0, 0), sShadow::kNoHash);
    // A first index of 12 and a second index of 2 get the same kNoHash answer.
    EXPECT_EQ(system->getCasterHash(12, 0), sShadow::kNoHash);
    EXPECT_EQ(system->getCasterHash(0, 2), sShadow::kNoHash);
}

TEST_F(ShadowSystem, ManagedTypeOneTakesAttenuationOnly) {
    system->mManagementEnable = true;
    system->mQueryEnable = false;
    system->setResourceNum(1);
    TestShadow* a = add(3510.0f, 10.0f, uShadow::KIND_SPOT, 1);
    system->update();
    EXPECT_FALSE(assigned(a));
    f32 attenuation = 0.0f;
    EXPECT_TRUE(system->getAttenuation(0, a, &attenuation));
    // The near side of the shadow lies at 3510 - 10 = 3500, halfway through the fade range, hence
    // 0.5.
    EXPECT_NEAR(attenuation, 0.5f, 1e-5f);
    a->fetchViewAssignment(0);
    EXPECT_NEAR(a->mShadowAttn, 0.5f, 1e-5f);
    // Unlike a type 0 shadow without a set, this one goes on drawing; the system only scales its
    // strength.
    EXPECT_TRUE(a->mDrawEnable);
    EXPECT_TRUE(a->mDrawnInView);
}
