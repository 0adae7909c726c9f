// One running station per data folder: an exclusive flock on a lock file
// named after the "--data" value, held until the process ends.
#pragma once

#include <string>

// "AprsSkelvo_" and the decimal MurmurHash64A (seed 0xc70f6907) of the
// "--data" text exactly as given, so "/a" and "/a/" are two names and every
// start without "--data" shares one.
std::string instanceName(const std::string& dataOption);

// The lock file: $XDG_RUNTIME_DIR/name when that is an absolute path, else /tmp/name.
std::string instanceLockPath(const std::string& name);

struct InstanceLock {
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  enum Result {
    Acquired,       // this process is the one instance
    HeldElsewhere,  // another process holds it: another station runs on this folder
    Unavailable,    // the lock file cannot be opened or locked (the reason in error)
  };
  Result acquire(const std::string& path);

  int fd = -1;        // open while held; closed by the destructor or at exit
  std::string error;  // Unavailable: what failed
};
