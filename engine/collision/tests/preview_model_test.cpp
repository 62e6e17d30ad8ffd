// The preview model moves while its owner lives and ends itself, Fix
// cleared, once the owner is dead, deleted or was never given.

#include <gtest/gtest.h>

#include <memory>

#include "engine/collision/uPreviewModel.h"
#include "engine/core/VxDTI.h"
#include "engine/scene/cUnit.h"

namespace preview_model_test {

using nCollision::uPreviewModel;

// An owner that is not a unit, alive as told.
class Owner : public VxObject {
public:
    bool isAlive() const override { return mAlive; }
    bool mAlive = true;
};

TEST(PreviewModel, MovesOnlyWhileItsOwnerLives) {
    enum class Gone { NEVER_GIVEN, DIES, UNIT_DELETED, UNIT_KILLED };
    for (Gone gone : {Gone::NEVER_GIVEN, Gone::DIES, Gone::UNIT_DELETED, Gone::UNIT_KILLED}) {
        SCOPED_TRACE(static_cast<int>(gone));
        // By name, as the registry makes it: no owner.
        std::unique_ptr<VxObject> made(VxDTI::findByName("nCollision::uPreviewModel")->newInstance());
        ASSERT_NE(made, nullptr);
        ASSERT_TRUE(made->isKindOf(&uPreviewModel::DTI));
        auto& model = static_cast<uPreviewModel&>(*made);
        EXPECT_EQ(model.getOwner(), nullptr);
        model.setFix(true);
        Owner owner;
        auto unit = std::make_unique<cUnit>();
        if (gone == Gone::DIES) model.setOwner(&owner);
        if (gone == Gone::UNIT_DELETED || gone == Gone::UNIT_KILLED) model.setOwner(unit.get());
        if (gone != Gone::NEVER_GIVEN) {
            model.setOwner(nullptr);  // changes nothing
            model.move();
            EXPECT_TRUE(model.isAlive());
            EXPECT_TRUE(model.getFix());
        }
        if (gone == Gone::DIES) owner.mAlive = false;
        if (gone == Gone::UNIT_DELETED) unit.reset();
        if (gone == Gone::UNIT_KILLED) unit->kill();
        model.move();
        EXPECT_FALSE(model.getFix());
        EXPECT_EQ(model.getState(), cUnit::STATE_DYING);
    }
}

}  // namespace preview_model_test
