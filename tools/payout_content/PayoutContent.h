#pragma once
// The payout content: the readable sources under content/payout made into
// the center roulette's payout data ("rpd") and the common payout table
// ("pomc") with the resources' own writers. Any thread, one call at a time.

#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

class rQelPayoutCenterRoulette;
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
// The file bytes through the resource's save.
bool saveRoulette(rQelPayoutCenterRoulette& data, std::vector<u8>* bytes);
bool saveCommon(rQelPayoutMinigameCommon& data, std::vector<u8>* bytes);

}  // namespace payoutcontent
