#pragma once
// What the session service's requests carry from the caller: copies taken
// when the request is made, so that the caller's memory may go at once.

#include "engine/network/VxNetLanSessionRecord.h"

struct VxNetCreatePayload {
    bool mHasInfo;
    bool mHasAttributes;
    u8 mInfo[VxNetLanSessionRecord::kInfoSize];
    VxNetSessionAttributes mAttributes;
};

struct VxNetSearchPayload {
    bool mHasParams;
    VxNetLanSearchParams mParams;
};

struct VxNetJoinPayload {
    bool mHasRecord;
    VxNetLanSessionRecord mRecord;
};
