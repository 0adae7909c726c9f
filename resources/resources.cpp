/*
 * Finds linked-in files by walking embeddedResources up to its id 0 entry.
 */
#include "resources/resources.h"

#include "resources/embedded.h"

std::string_view resourceBytes(int id) {
  for (const EmbeddedResource* r = embeddedResources; r->id != 0; ++r)
    if (r->id == id) return std::string_view(r->begin, static_cast<size_t>(r->end - r->begin));
  return {};
}

bool loadResource(int id, std::string& out) {
  std::string_view bytes = resourceBytes(id);
  // Tests the pointer, not the length, so a found file of zero bytes still loads.
  if (bytes.data() == nullptr) return false;
  out.assign(bytes);
  return true;
}
