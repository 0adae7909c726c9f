/*
 * Makes a uniquely named folder with mkdtemp and removes its whole tree on destruction.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>

TempDir::TempDir() {
  char pattern[] = "/tmp/skelvo-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  path = made ? made : "/tmp";
}

TempDir::~TempDir() {
  std::error_code ignored;
  // After a failed mkdtemp the path is the shared /tmp itself, which must stay.
  if (path != "/tmp") std::filesystem::remove_all(path, ignored);
}
