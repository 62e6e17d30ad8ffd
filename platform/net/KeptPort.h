#pragma once
// Ports the process keeps for itself. A port chosen as free (a socket bound
// to port 0 and closed) and bound for use only later may be taken by another
// program in between; the bind then fails, or, with address reuse on both
// sides, the two sockets share the port and each gets only some of the
// datagrams sent to it. keepFreePort() binds a datagram socket to a port the
// system chooses and keeps that socket (without address reuse) until
// releaseKeptPort(); the socket that is to use the port takes the kept one
// over (takeKeptPort) and gives it back when it closes (giveBackKeptPort),
// so that the port is never free between its uses.

#include <stdint.h>

namespace platform::net {

// The port kept, or 0 when no socket could be bound.
uint16_t keepFreePort();
// The kept socket's handle (non-blocking; what was sent to the port while
// it was only kept waits in it, as on a socket bound all along), or -1 for a
// port not kept or one taken already.
int takeKeptPort(uint16_t port);
// A handle taken goes back to be kept; after releaseKeptPort it is closed.
// A handle of a port that is not kept is closed.
void giveBackKeptPort(uint16_t port, int handle);
// The port is kept no longer: its socket is closed now, or when it is given
// back.
void releaseKeptPort(uint16_t port);

}  // namespace platform::net
