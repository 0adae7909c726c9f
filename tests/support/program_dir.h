// Programs for the length of a test: a temporary folder of small scripts put
// in front of PATH (or in place of it), the old PATH restored at the end.
#pragma once

#include <string>

#include "tests/support/temp_dir.h"

struct ProgramDir {
  // keepPath: the folder goes in front of the old PATH; otherwise PATH holds
  // only the folder.
  explicit ProgramDir(bool keepPath = true);
  ~ProgramDir();
  ProgramDir(const ProgramDir&) = delete;
  ProgramDir& operator=(const ProgramDir&) = delete;

  // Writes an executable script called name into the folder; false when it
  // could not be written.
  bool add(const std::string& name, const std::string& script);

  TempDir dir;
  std::string savedPath;
};
