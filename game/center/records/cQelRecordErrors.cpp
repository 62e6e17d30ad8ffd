#include "game/center/records/cQelRecordErrors.h"

cQelRecordErrors* cQelRecordErrors::spInstance = nullptr;

cQelRecordErrors::cQelRecordErrors() { spInstance = this; }

cQelRecordErrors::~cQelRecordErrors() {
    if (spInstance == this) spInstance = nullptr;
}
