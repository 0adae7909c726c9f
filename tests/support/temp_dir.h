// A fresh folder under /tmp, removed with everything in it at the end of scope.
#pragma once

#include <string>

struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // The folder joined with a name inside it.
  std::string file(const std::string& name) const { return path + "/" + name; }
  std::string path;
};
