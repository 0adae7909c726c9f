// The table of files linked into the executable, generated at build time
// from the list in resources/CMakeLists.txt. Read it through resources.h.
#pragma once

struct EmbeddedResource {
  int id;             // 0 ends the table
  const char* begin;  // first byte, in the executable's read-only data
  const char* end;    // one past the last byte
};

extern const EmbeddedResource embeddedResources[];
