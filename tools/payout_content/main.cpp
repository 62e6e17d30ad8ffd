// payout_content: builds the payout files of the sources under
// content/payout. Usage: payout_content <roulette source> <common source>
// <native folder> [<minigame 1 source> ... <minigame 6 source>] writes
// <folder>/ct/payout/roulette.rpd, <folder>/st/payout/MinigameCommon.pomc
// and, given their sources, <folder>/st/payout/minigame1.pom1 to
// minigame6.pom6 (minigame 3's table carries the extension pom1).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/common/rQelPayoutCenterRoulette.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/common/rQelPayoutMinigameCommon.h"
#include "tools/payout_content/PayoutContent.h"

namespace {

// An empty file counts as read: it returns true and leaves empty text for the builder to judge.
// Binary mode hands carriage returns through unchanged.
bool readText(const char* path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    *out = text.str();
    return true;
}

// The folder's error code is not looked at. If the folder could not be made, the open fails, the
// write leaves the stream failed and the result is false. An existing file is replaced whole.
bool writeFile(const std::filesystem::path& path, const std::vector<u8>& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
    // argv[0] counts too, so 4 means the three required arguments and 10 means those plus six
    // minigame sources. Anything in between is a usage error with exit code 2, while failed work
    // exits with 1.
    if (argc != 4 && argc != 10) {
        std::fprintf(
            stderr, "usage: payout_content <roulette source> <common source> <native folder> [six minigame sources]\n");
        return 2;
    }
    std::string rouletteText, commonText, error;
    if (!readText(argv[1], &rouletteText) || !readText(argv[2], &commonText)) {
        std::fprintf(stderr, "payout_content: cannot read the sources\n");
        return 1;
    }
    auto* roulette = new rQelPayoutCenterRoulette();
    auto* common = new rQelPayoutMinigameCommon();
    int status = 0;
    std::vector<u8> rouletteBytes, commonBytes;
    // Both tables are built and saved to memory before the first file is opened, so a bad source
    // leaves the files on disk untouched. The chain stops at its first failure, which keeps error
    // for that one source.
    if (!payoutcontent::buildRoulette(rouletteText, roulette, &error)) {
        std::fprintf(stderr, "payout_content: %s: %s\n", argv[1], error.c_str());
        status = 1;
    } else if (!payoutcontent::buildCommon(commonText, common, &error)) {
        std::fprintf(stderr, "payout_content: %s: %s\n", argv[2], error.c_str());
        status = 1;
    } else if (!payoutcontent::saveRoulette(*roulette, &rouletteBytes) ||
               !payoutcontent::saveCommon(*common, &commonBytes)) {
        std::fprintf(stderr, "payout_content: the tables cannot be written\n");
        status = 1;
    } else {
        const std::filesystem::path folder(argv[3]);
        if (!writeFile(folder / "ct" / "payout" / "roulette.rpd", rouletteBytes) ||
            !writeFile(folder / "st" / "payout" / "MinigameCommon.pomc", commonBytes)) {
            std::fprintf(stderr, "payout_content: cannot write into %s\n", argv[3]);
            status = 1;
        }
    }
    delete roulette;
    delete common;
    // The minigames are optional and start only after the roulette and common files were written.
    // A later minigame error does not take those two files back.
    if (status != 0 || argc != 10) return status;

    rQelPayoutMinigame* tables[6] = {new rQelPayoutMinigame1(), new rQelPayoutMinigame2(), new rQelPayoutMinigame3(),
                                     new rQelPayoutMinigame4(), new rQelPayoutMinigame5(), new rQelPayoutMinigame6()};
    // The status test ends the loop at the first failing table. Files of the earlier minigames
    // stay written.
    for (u32 i = 0; i < 6 && status == 0; ++i) {
        // Sources follow the folder in argv[3], so i = 0 takes argv[4] and i = 5 takes argv[9].
        const char* source = argv[4 + i];
        std::string text;
        std::vector<u8> bytes;
        // The table names its own extension: i = 2 gives "minigame3.pom1".
        const std::string name = "minigame" + std::to_string(i + 1) + "." + tables[i]->getExtension();
        if (!readText(source, &text)) {
            std::fprintf(stderr, "payout_content: cannot read %s\n", source);
            status = 1;
        } else if (!payoutcontent::buildMinigame(text, tables[i], &error)) {
            std::fprintf(stderr, "payout_content: %s: %s\n", source, error.c_str());
            status = 1;
        } else if (!payoutcontent::saveMinigame(*tables[i], &bytes) ||
                   !writeFile(std::filesystem::path(argv[3]) / "st" / "payout" / name, bytes)) {
            std::fprintf(stderr, "payout_content: cannot write %s\n", name.c_str());
            status = 1;
        }
    }
    // Runs after a failure as well, since all six tables were made before the loop.
    for (rQelPayoutMinigame* t : tables) delete t;
    return status;
}
