/*
 * Turns the text of a dice-map source into a table line by line, stopping at the first bad line
 * with its number in the error; the sum of the weights is checked after the last line.
 */
#include "tools/dice_map_content/DiceMapContent.h"

#include <sstream>

namespace dicemapcontent {

bool buildTable(const std::string& text, QelDiceMap::Table* out, std::string* error) {
    *out = QelDiceMap::Table();
    std::istringstream lines(text);
    std::string line;
    unsigned total = 0;
    for (unsigned number = 1; std::getline(lines, line); ++number) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        long map = 0, weight = 0;
        if (!(fields >> map)) continue;  // blank or comment
        std::string rest;
        // A third word is refused too, as in "1 10 extra".
        if (!(fields >> weight) || (fields >> rest)) {
            *error = "line " + std::to_string(number) + ": want a map number and a weight";
            return false;
        }
        // Tested while still long: once narrowed to u8, a map of 300 would become 44 and pass.
        if (map < 1 || map > 99 || weight < 0 || weight > 100) {
            *error = "line " + std::to_string(number) + ": map 1-99, weight 0-100";
            return false;
        }
        // Tested before the store, so mCount never indexes past the last entry.
        if (out->mCount == QelDiceMap::kMaxEntries) {
            *error = "line " + std::to_string(number) + ": more than 256 entries";
            return false;
        }
        total += static_cast<unsigned>(weight);
        out->mEntry[out->mCount++] = {static_cast<u8>(map), static_cast<u8>(weight)};
    }
    if (total > 100) {
        *error = "the weights add up to " + std::to_string(total) + "%";
        return false;
    }
    return true;
}

}  // namespace dicemapcontent
