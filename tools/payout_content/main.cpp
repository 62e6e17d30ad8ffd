// payout_content: builds the payout files of the sources under
// content/payout. Usage: payout_content <roulette source> <common source>
// <native folder> writes <folder>/ct/payout/roulette.rpd and
// <folder>/st/payout/MinigameCommon.pomc.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/common/rQelPayoutCenterRoulette.h"
#include "game/common/rQelPayoutMinigameCommon.h"
#include "tools/payout_content/PayoutContent.h"

namespace {

bool readText(const char* path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    *out = text.str();
    return true;
}

bool writeFile(const std::filesystem::path& path, const std::vector<u8>& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: payout_content <roulette source> <common source> <native folder>\n");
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
    return status;
}
