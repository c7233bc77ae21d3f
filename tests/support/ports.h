// Loopback ports for tests and benchmarks that start their own servers.
#pragma once

namespace testsupport {

// A loopback port that nothing is bound to at the moment of the call, from below the kernel's
// ephemeral range, so that no parallel test's own connections take it meanwhile. Good for a
// server started right after, and for a connection that must be refused. 0: none found.
int unusedLoopbackPort();

}  // namespace testsupport
