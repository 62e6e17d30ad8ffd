#pragma once
// The payout content: the readable sources under content/payout made into
// the center roulette's payout data ("rpd"), the common payout table
// ("pomc") and the six minigames' tables, with the resources' own writers.
// Any thread, one call at a time.

#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

class rQelPayoutCenterRoulette;
class rQelPayoutMinigame;
class rQelPayoutMinigameCommon;

namespace payoutcontent {

// Fills the roulette data from its source text: one "[name]" section per
// table (normal, lucky2, boss4 to boss7, staging, boss_effect, in_game),
// each with exactly its number of entries: a rate, then 18 pocket values
// for a table with rows. '#' starts a comment. False with a message naming
// the line for anything else.
bool buildRoulette(const std::string& text, rQelPayoutCenterRoulette* out, std::string* error);
// Sets values of the common table (which starts from its defaults): lines
// "s32|f32|u16 OFFSET VALUE" within the block.
bool buildCommon(const std::string& text, rQelPayoutMinigameCommon* out, std::string* error);
// The same for a minigame's table, with "u8" in place of "u16".
bool buildMinigame(const std::string& text, rQelPayoutMinigame* out, std::string* error);
// The file bytes through the resource's save.
bool saveRoulette(rQelPayoutCenterRoulette& data, std::vector<u8>* bytes);
bool saveCommon(rQelPayoutMinigameCommon& data, std::vector<u8>* bytes);
bool saveMinigame(rQelPayoutMinigame& data, std::vector<u8>* bytes);

}  // namespace payoutcontent
