// A minigame whose payout table is missing, of another version or cut
// short, or whose screens are missing, stays out of its slot: the factory
// makes no game. With everything in place it makes one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/minigames/cQelMiniGame3.h"
#include "game/satellite/minigames/cQelMinigame1.h"
#include "game/satellite/minigames/cQelMinigame4.h"
#include "game/satellite/minigames/cQelMinigame6.h"
#include "testing/TempTree.h"
#include "testing/WidgetLayout.h"

// A named namespace: the folder's tests share unity batches.
namespace minigame_content {

// Builds a small content folder for each pairing of four games with five conditions, then asks the
// game's own create function for a game and expects one only when nothing is damaged. Each row of
// the table names that function, a maker for the payout table, the file the table belongs in and a
// screen the game needs beyond the two shared ones, or null for none. The screens are written and
// loaded by the test beforehand, while the table is only written to disk, so that reading and
// checking it is left to the creation of the game.
struct Game {
    const char* name;
    cQelGameBaseSatellite* (*create)(s32, s32);
    rQelPayoutMinigame* (*table)();
    const char* file;  // the table's file under the native folder
    const char* ownLayout;
};

// The bytes of a table as it is saved.
std::vector<u8> tableBytes(rQelPayoutMinigame& table) {
    // The buffer is made larger than the table needs and then trimmed to what was written. Without
    // the trim, cutting four bytes off the end would remove padding and leave the table whole.
    std::vector<u8> bytes(8 + rQelPayoutMinigame::kMaxBlock + 16);
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_WRITE);
    EXPECT_TRUE(table.save(&s));
    bytes.resize(s.tell());
    return bytes;
}

TEST(MinigameContent, ADamagedOrMissingTableOrScreenKeepsTheSlotEmpty) {
    sGUI gui(sGUI::Values{64, 4096, 4096, 1});
    const Game games[] = {
        {"minigame 1", cQelMinigame1::create, []() -> rQelPayoutMinigame* { return new rQelPayoutMinigame1(); },
         "st/payout/minigame1.pom1", "st\\mini\\mini1\\gui\\total_chain"},
        {"minigame 3", cQelMiniGame3::create, []() -> rQelPayoutMinigame* { return new rQelPayoutMinigame3(); },
         "st/payout/minigame3.pom1", nullptr},
        {"minigame 4", cQelMinigame4::create, []() -> rQelPayoutMinigame* { return new rQelPayoutMinigame4(); },
         "st/payout/minigame4.pom4", "st\\mini\\mini4\\gui\\rulenavi"},
        {"minigame 6", cQelMinigame6::create, []() -> rQelPayoutMinigame* { return new rQelPayoutMinigame6(); },
         "st/payout/minigame6.pom6", "st\\mini\\mini6\\gui\\total_balloon"},
    };
    enum Damage { GOOD, NO_TABLE, OTHER_VERSION, CUT_SHORT, NO_SCREEN };
    const struct {
        Damage damage;
        const char* what;
    } damages[] = {{GOOD, "everything there"},
                   {NO_TABLE, "no table"},
                   {OTHER_VERSION, "a table of another version"},
                   {CUT_SHORT, "a table cut short"},
                   {NO_SCREEN, "a screen missing"}};
    for (const Game& g : games) {
        for (const auto& d : damages) {
            SCOPED_TRACE(std::string(g.name) + ": " + d.what);
            // A new folder and resource system for every pairing, so that no table or screen
            // loaded for one can serve the next. The folder is declared first and therefore
            // outlives the resources that read from it.
            testing_fs::TempTree tree;
            sResource resources;
            resources.setRootDirectory(tree.root().c_str());
            std::vector<cResource*> held;
            widget_test::LayoutDesc desc;
            desc.mParts = {"insanm"};
            std::vector<const char*> layouts = {"st\\mini\\cmn\\gui\\minibet_btn_lock",
                                                "st\\mini\\cmn\\gui\\minibet_tobin"};
            if (g.ownLayout) layouts.push_back(g.ownLayout);
            // The first entry is the lock button's screen, which every game here shares, so the
            // same removal works for minigame 3, which has no screen of its own.
            if (d.damage == NO_SCREEN) layouts.erase(layouts.begin());
            for (const char* path : layouts) {
                std::string file = path;
                // Resources are named with backslashes but lie on disk under forward slashes: the
                // tobin screen becomes nativeDX11/st/mini/cmn/gui/minibet_tobin.gui.
                for (char& ch : file)
                    if (ch == '\\') ch = '/';
                const std::vector<u8> bytes = widget_test::buildLayout(desc);
                ASSERT_TRUE(tree.write("nativeDX11/" + file + ".gui", std::string(bytes.begin(), bytes.end())));
                cResource* r = resources.getResource(&rGUI::DTI, path, sResource::REQ_LOAD_NOW);
                ASSERT_NE(r, nullptr);
                held.push_back(r);
            }
            if (d.damage != NO_TABLE) {
                rQelPayoutMinigame* table = g.table();
                std::vector<u8> bytes = tableBytes(*table);
                delete table;
                // The exclusive or with a value other than zero changes the byte whatever it held,
                // while the length and all other bytes stay as saved.
                if (d.damage == OTHER_VERSION) bytes[4] ^= 0x7F;
                if (d.damage == CUT_SHORT) bytes.resize(bytes.size() - 4);
                ASSERT_TRUE(tree.write(std::string("nativeDX11/") + g.file, std::string(bytes.begin(), bytes.end())));
            }
            cQelGameBaseSatellite* game = g.create(0, 1);
            // Both sides are booleans, so a game made from damaged content fails here just as a
            // missing game does with good content.
            EXPECT_EQ(game != nullptr, d.damage == GOOD);
            delete game;
            // The references are given back only after the game is deleted, and before the
            // resource system goes at the end of the pass.
            for (cResource* r : held) r->release();
        }
    }
}

}  // namespace minigame_content
