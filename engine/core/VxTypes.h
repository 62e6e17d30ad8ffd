#pragma once
// Moved to engine/base; kept until the branches in flight have moved too.
#include "engine/base/VxTypes.h"
