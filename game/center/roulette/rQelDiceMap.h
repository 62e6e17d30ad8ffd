#pragma once
// A dice-map table as a resource ("ct\pgdata\dice_map1", extension "dmap"):
// the table's bytes as QelDiceMap reads them (a little-endian u32 entry
// count, then a map number and a weight in percent per entry). A file that
// ends before its entries, holds more than 256 or a weight above 100 is
// refused whole. Read-only once loaded.

#include "engine/core/cResource.h"
#include "game/center/roulette/QelDiceMap.h"

class rQelDiceMap : public cResource {
    VX_DTI_DECLARE(rQelDiceMap)

public:
    rQelDiceMap();
    ~rQelDiceMap() override = default;

    const char* getExtension() const override { return "dmap"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;

    const QelDiceMap::Table& getTable() const { return mTable; }
    // Replaces the table (the content tool); false for more than 256
    // entries or a weight above 100.
    bool setTable(const QelDiceMap::Table& table);

private:
    QelDiceMap::Table mTable;
};
