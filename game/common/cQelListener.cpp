/*
 * Registers the listener base under its full name, namespace included.
 */
#include "game/common/cQelListener.h"

namespace nQelNetwork {
VX_DTI_DEFINE_NAMED(cQelListener, "nQelNetwork::cQelListener", VxObject, 1);
}
