#pragma once
// The dice-map tables' readable sources: one entry per line, a map number
// (1-99) and its weight in percent (0-100); '#' starts a comment. The
// weights of a table add up to at most 100.

#include <string>

#include "game/center/roulette/QelDiceMap.h"

namespace dicemapcontent {

// False with the line and the fault in `error` for a source that is not a
// table.
bool buildTable(const std::string& text, QelDiceMap::Table* out, std::string* error);

}  // namespace dicemapcontent
