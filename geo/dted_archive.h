// ZIP archives of DTED cells: the central-directory walk that indexes them.
// Reading a member's bytes is dted::readTileBytes (dted.h).
#pragma once

#include <cstdio>
#include <map>

#include "geo/dted.h"

namespace dted {

// Fills index with every member of the open archive whose name is a cell
// name (a later member with the same cell replaces an earlier one). Offsets are
// 64-bit, so archives up to 4 GiB are read; ZIP64 records are not. False
// when the archive has no readable central directory or names no cell.
bool indexZipArchive(FILE* archive, std::map<int, IndexEntry>& index);

}  // namespace dted
