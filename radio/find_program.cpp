/*
 * Tries the PATH directories in their order, so the earliest match wins.
 */
#include "radio/find_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "common/util.h"

std::string findProgram(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return std::string();
  const char* path = getenv("PATH");
  if (!path) return std::string();
  for (const auto& dir : split(path, ':')) {
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = dir.back() == '/' ? dir + name : dir + "/" + name;
    struct stat st {};
    // Directories can pass the execute test too, hence the regular-file test; stat follows
    // symbolic links, so a link to a program counts.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::string();
}
