#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "map/tile_sources.h"

namespace {
constexpr uint64_t kSeed = 0xc70f6907;
}  // namespace

std::string instanceName(const std::string& dataOption) {
  return "AprsSkelvo_" + std::to_string(murmurHash64A(dataOption.data(), dataOption.size(), kSeed));
}

std::string instanceLockPath(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime && runtime[0] == '/' ? runtime : "/tmp";
  return folder + "/" + name;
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
