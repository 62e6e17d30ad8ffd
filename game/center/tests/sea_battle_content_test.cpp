// The sea battle's characters with the built content on the null device:
// with the archives the center holds in the battle (its own list and its
// games'), the Murk, the players' ships, every creature that swims round
// the wheel and every ship of the clear parade with its riders find their
// models and motions.
// A character whose model was missing ran unseen, and the center logged it
// as not found.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/model/uModel.h"
#include "engine/render/shader/sShader2.h"
#include "game/center/modes/uQelEmergencyCenterBattleShip.h"
#include "game/center/modes/uQelEmergencyCenterMurk.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/center/tests/CenterUnitFrames.h"

namespace sea_battle_content_test {

struct BuiltSeaBattle : center_units_test::UnitFrames {
    sResource resources;
    std::unique_ptr<sShader2> shaders;
    std::vector<cResource*> held;

    void SetUp() override {
        resources.setRootDirectory(QEL_CONTENT_ROOT);
        // The models' materials are made for the built shader package.
        shaders = std::make_unique<sShader2>(sShader2::kDefaultPath, true);
        ASSERT_NE(shaders->getPackage(), nullptr);
        // The center's own list, the normal game's and the emergency's (the
        // center holds every game's list from its title on).
        for (const char* path : {"arch\\ct\\chr_pc", "arch\\ct\\cmn_timer", "arch\\ct\\cmn_notice", "arch\\ct\\payout",
                                 "arch\\ct\\normal", "arch\\ct\\roulette", "arch\\ct\\emergency"}) {
            cResource* r = resources.getResource(&rArchive::DTI, path, sResource::REQ_LOAD_NOW);
            ASSERT_NE(r, nullptr) << path;
            held.push_back(r);
        }
    }
    void TearDown() override {
        center_units_test::UnitFrames::TearDown();
        for (cResource* r : held) r->release();
        shaders.reset();
    }
};

TEST_F(BuiltSeaBattle, ItsCreaturesAndTheClearParadesRidersFindTheirModels) {
    struct Case {
        const char* what;
        std::function<uModel*()> make;
    };
    const Case cases[] = {
        {"the murk", [] { return new uQelEmergencyCenterMurk(); }},
        {"tobin's ship", [] { return new uQelEmergencyCenterBattleShipTobin(); }},
        {"rumbo's ship", [] { return new uQelEmergencyCenterBattleShipRumbo(); }},
        {"the varn", [] { return new uQelEmergencyCenterVarn(); }},
        {"the pelvo", [] { return new uQelEmergencyCenterPelvo(); }},
        {"the fint", [] { return new uQelEmergencyCenterFint(); }},
        {"the murk ship", [] { return new uQelEmergencyCenterMurkShip(); }},
        {"the salvage ship", [] { return new uQelEmergencyCenterSalvageShip(); }},
        {"the submarine", [] { return new uQelEmergencyCenterSubmarineShip(); }},
        {"the white ship", [] { return new uQelEmergencyCenterWhiteShip(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const u32 before = qelCenterUnits::missingReported();
        uModel* unit = c.make();
        ASSERT_TRUE(units.addUnit(qelCenterUnits::kLineModel, unit, 0));
        UnitLink link(unit);
        frame(3);
        ASSERT_NE(link.get(), nullptr);
        EXPECT_NE(unit->getModel(), nullptr);
        // Its riders were made in its start, each with its model.
        EXPECT_EQ(qelCenterUnits::missingReported(), before) << "a path the center did not find";
        unit->kill();
        frame();
    }
}

}  // namespace sea_battle_content_test
