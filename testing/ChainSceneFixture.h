#pragma once
// A chain over a floor of the collision system, for the tests of the
// chain's scroll collision: a model of five joints in a row along x at
// height 2 (joint 10 at x 0 up to joint 14 at x 4), a chain unit whose first
// node (joint 10) is fixed and whose other four swing free, and a floor
// mesh registered with a collision system of the scene's own. Released
// from its straight pose the chain swings down about its fixed end onto
// the floor (by default 1 below it).

#include <memory>
#include <vector>

#include "engine/animation/rConstraintChain.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/model/uModel.h"
#include "engine/world/uChain.h"
#include "testing/CollisionMeshSupport.h"

namespace chain_scene {

inline constexpr u32 kNodes = 5;

struct ChainScene {
    // hitShape 2: the free nodes collide as capsules towards their parents.
    explicit ChainScene(f32 floorY = 1.0f, u8 hitShape = 0, f32 radius = 0.2f) {
        rModelWriter w;
        for (u32 i = 0; i < kNodes; ++i) {
            rModelWriter::JointDesc d;
            const u8 parent = i == 0 ? 255 : static_cast<u8>(i - 1);
            d.mJoint = {static_cast<u8>(10 + i), parent, rModel::kNoJoint, 0, 0, 1.0f, {0, 0, 0}};
            d.mBind.m[3][0] = static_cast<f32>(i);
            d.mBind.m[3][1] = 2.0f;
            if (i == 0)
                d.mJoint.mOffset[1] = 2.0f;
            else
                d.mJoint.mOffset[0] = 1.0f;
            w.mJoints.push_back(d);
        }
        std::vector<u8> bytes;
        EXPECT_TRUE(w.build(&bytes));
        resource = new rModel;
        VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        EXPECT_TRUE(resource->load(&s));
        model.setModel(resource);
        model.updateJoints(0);

        rChainSetting::ChainInfo c;
        c.mChainMode = 1;
        for (u32 i = 0; i < kNodes; ++i) {
            rChainSetting::NodeInfo n;
            n.mNodeFlags = i == 0 ? 1u : 0u;
            n.mNodeJointNo = static_cast<u16>(10 + i);
            n.mLinkCount = 0;
            if (i > 0) n.mLinkJointNo[n.mLinkCount++] = static_cast<u8>(10 + i - 1);
            if (i + 1 < kNodes) n.mLinkJointNo[n.mLinkCount++] = static_cast<u8>(10 + i + 1);
            n.mSpringK = 20.0f;
            n.mLinkDamp = 0.5f;
            n.mHitRadius = radius;
            n.mHitShape = hitShape;
            n.mHitFriction = 0.5f;
            n.mNodeDamp = 0.1f;
            c.mNodes.push_back(n);
        }
        setting = new rChainSetting;
        setting->mChains.push_back(c);
        unit.mpTargetModel = &model;
        unit.mCP.mRandomDumpingFlag = false;
        unit.mCP.mSpeedDump = 0.05f;
        unit.mDeltaTime = 1.0f;
        unit.mScrCollision = true;
        unit.setChain(setting);

        floor = collision_test::makeMesh({collision_test::floorPart(2, floorY, 0, 10)});
        EXPECT_NE(floor, nullptr);
        if (floor) system->registerSbc(floor, -1, 0, true, 0);
    }
    ~ChainScene() {
        unit.setChain(nullptr);
        setting->release();
        model.setModel(nullptr);
        resource->release();
        // The system before the mesh it holds.
        system.reset();
        if (floor) floor->release();
    }
    ChainScene(const ChainScene&) = delete;
    ChainScene& operator=(const ChainScene&) = delete;

    // The unit's two move passes of one frame.
    void frame() {
        model.updateJoints(0);
        unit.move();
        unit.movePassB();
    }
    VxVector4 node(u32 i) const { return unit.getNodes(0)[i].mPosition; }

    std::unique_ptr<sCollision::System> system = std::make_unique<sCollision::System>();
    rCollision* floor = nullptr;
    rModel* resource = nullptr;
    rChainSetting* setting = nullptr;
    uModel model;
    uChain unit;
};

}  // namespace chain_scene
