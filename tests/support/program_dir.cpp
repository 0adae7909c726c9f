/*
 * Swaps the process-wide PATH in the constructor and puts the saved text back in the destructor,
 * so nested objects must end in reverse order.
 */
#include "tests/support/program_dir.h"

#include <cstdlib>

#include "common/util.h"

ProgramDir::ProgramDir(bool keepPath) {
  const char* path = getenv("PATH");
  savedPath = path ? path : "";
  // With an empty old PATH no colon is added, since an empty entry would mean the current folder.
  std::string newPath = keepPath && !savedPath.empty() ? dir.path + ":" + savedPath : dir.path;
  setenv("PATH", newPath.c_str(), 1);
}

ProgramDir::~ProgramDir() { setenv("PATH", savedPath.c_str(), 1); }

bool ProgramDir::add(const std::string& name, const std::string& script) {
  return writeFile(dir.file(name), script, 0755);
}
