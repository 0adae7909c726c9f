// Files linked into the executable at build time (the pixel font, the symbol
// sheets), found by their numeric id.
#pragma once

#include <string>
#include <string_view>

// The bytes of resource id, which stay in the executable for the life of the
// process; empty when there is no such resource.
std::string_view resourceBytes(int id);
// Copies resource id into out and returns true; false (out unchanged) when
// there is no such resource.
bool loadResource(int id, std::string& out);
