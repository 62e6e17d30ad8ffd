// dice_map_content: builds the center's dice-map tables from their sources.
// Usage: dice_map_content <native folder> (<source> <name>)... writes each
// source as <folder>/ct/pgdata/<name>.dmap.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/VxMemoryStream.h"
#include "game/center/roulette/rQelDiceMap.h"
#include "tools/dice_map_content/DiceMapContent.h"

int main(int argc, char** argv) {
    // The program name, the folder and one pair make 4, and each further pair adds 2, so an odd
    // count means a source without its name.
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: dice_map_content <native folder> (<source> <name>)...\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "ct" / "pgdata";
    std::error_code ec;
    // With ec given, a failure here does not throw; a folder that is still absent shows when the
    // file below cannot be opened.
    std::filesystem::create_directories(folder, ec);
    for (int i = 2; i + 1 < argc; i += 2) {
        std::ifstream in(argv[i], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        QelDiceMap::Table table;
        std::string error;
        // The stream is tested before the text is parsed, because empty text builds a valid table
        // without entries and an unreadable source would pass as one.
        if (!in || !dicemapcontent::buildTable(text.str(), &table, &error)) {
            std::fprintf(stderr, "dice_map_content: %s: %s\n", argv[i], in ? error.c_str() : "cannot be read");
            // Tables already written for earlier pairs stay in place.
            return 1;
        }
        auto* map = new rQelDiceMap();
        map->setTable(table);
        VxMemoryStream out;
        const bool saved = map->save(&out);
        delete map;
        const std::filesystem::path path = folder / (std::string(argv[i + 1]) + ".dmap");
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(out.getBuffer()), static_cast<std::streamsize>(out.tell()));
        if (!saved || !file) {
            std::fprintf(stderr, "dice_map_content: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
