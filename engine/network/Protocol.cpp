/*
 * Defines the type record of the abstract Protocol, under VxObject.
 */
#include "engine/network/Protocol.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(Protocol, "nNetwork::Protocol", VxObject, VxDTI::ATTR_ABSTRACT);

}  // namespace nNetwork
