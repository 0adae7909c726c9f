// One running station per settings folder: an exclusive flock on a lock
// file named after the folder, held until the process ends.
#pragma once

#include <string>

// "AprsSkelvo_" and the decimal MurmurHash64A (seed 0xc70f6907) of the
// folder's canonicalPath, so that every spelling of one folder ("/a", "/a/",
// a link to it) gives one name; a folder that cannot be resolved is hashed
// as given.
std::string instanceName(const std::string& folder);

// The lock file: $XDG_RUNTIME_DIR/name when that is an absolute path (the
// user's own folder), else /tmp/name-uid with this user's id, so that two
// users of one machine never meet in /tmp.
std::string instanceLockPath(const std::string& name);

struct InstanceLock {
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  enum Result {
    Acquired,       // this process is the one instance
    HeldElsewhere,  // another process holds it: another station runs on this folder
    Unavailable,    // the lock file cannot be opened or locked, or is another user's (the reason in error)
  };
  Result acquire(const std::string& path);

  int fd = -1;        // open while held; closed by the destructor or at exit
  std::string error;  // Unavailable: what failed
};
