#include "game/satellite/flow/cQelVersion.h"

#include <string_view>

#include "game/common/cQelNetwork2.h"

VX_DTI_DEFINE(cQelVersion, VxObject, 0);

// The session key carries the same text.
static_assert(std::string_view(cQelVersion::kText) == cQelNetwork2::kProgramVersion, "one version text");
