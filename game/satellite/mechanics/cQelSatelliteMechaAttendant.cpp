#include "game/satellite/mechanics/cQelSatelliteMechaAttendant.h"

#include "game/common/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelSatelliteMechaAttendant, VxObject, 0);

void cQelSatelliteMechaAttendant::update(f32, cQelDataSatellite* data) {
    if (mStep == eStep::Idle && mRequest) {
        mRequest = false;
        mCredit = data ? data->getCreditRoom() : 0;
        mStep = eStep::Called;
    }
}
