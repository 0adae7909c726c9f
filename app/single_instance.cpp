#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/util.h"
#include "map/tile_sources.h"

namespace {
constexpr uint64_t kSeed = 0xc70f6907;
}  // namespace

std::string instanceName(const std::string& folder) {
  const std::string identity = canonicalPath(folder);
  return "AprsSkelvo_" + std::to_string(murmurHash64A(identity.data(), identity.size(), kSeed));
}

std::string instanceLockPath(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::string(runtime) + "/" + name;
  return "/tmp/" + name + "-" + std::to_string(getuid());
}

InstanceLock::~InstanceLock() {
  if (fd >= 0) close(fd);
}

InstanceLock::Result InstanceLock::acquire(const std::string& path) {
  // O_NOFOLLOW: in a shared /tmp nobody can point the lock at a file of ours.
  int opened = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (opened < 0) {
    error = path + ": " + std::strerror(errno);
    return Unavailable;
  }
  // In a shared /tmp another user may have made the file first: locking it
  // would let them decide whether this station starts.
  struct stat info {};
  if (fstat(opened, &info) != 0 || info.st_uid != geteuid()) {
    close(opened);
    error = path + ": " + "owned by another user";
    return Unavailable;
  }
  int locked;
  do locked = flock(opened, LOCK_EX | LOCK_NB);
  while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    int reason = errno;
    close(opened);
    if (reason == EWOULDBLOCK) return HeldElsewhere;
    error = path + ": " + std::strerror(reason);
    return Unavailable;
  }
  fd = opened;
  return Acquired;
}
