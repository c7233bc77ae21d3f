// Loopback ports for tests and benchmarks that start their own servers.
#pragma once

namespace testsupport {

// A loopback port that nothing listens on at the moment of the call: the kernel picks it for
// a socket that is closed again at once. Good for a server started right after, and for a
// connection that must be refused.
int unusedLoopbackPort();

}  // namespace testsupport
