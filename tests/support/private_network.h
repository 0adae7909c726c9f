// Runs a piece of a test in a forked child inside a private network
// namespace: its own loopback interface, no route off the machine and none of
// the ports that other programs on this machine hold. Port numbers and name
// lookups then behave the same on every run.
#pragma once

#include <functional>
#include <string>

struct PrivateNetworkRun {
  bool ran = false;     // false when this system does not allow a private namespace
  std::string failure;  // what body reported, or how the child ended; empty on success
};

// body returns an empty text on success, else a description of the fault.
// The child is killed after timeoutSeconds.
PrivateNetworkRun runInPrivateNetwork(const std::function<std::string()>& body, double timeoutSeconds = 60);
