// What the readers may do with a mapping made by mapFile beyond reading it.
#pragma once

#include <cstdint>

#include "geo/layer.h"

namespace geo {

// Drops the whole pages of bytes [from, to) of buffer from this process's
// resident memory when buffer is a file mapping made by mapFile; they stay
// in the page cache and come back, unchanged, when read again. Any other
// buffer is left alone (its bytes would be lost).
void releaseResidentPages(const Buffer& buffer, uint64_t from, uint64_t to);

}  // namespace geo
