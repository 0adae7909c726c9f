// DTED cells made by GDAL for the terrain tests: a generated elevation
// raster (an ESRI .bil with its .hdr) turned into a cell with
// gdal_translate -of DTED, and the values GDAL itself reads back.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>

// Metres at grid point (col west to east, row south to north) of a cell.
using CellHeights = std::function<int(int col, int row)>;

// Points per longitude line of a DTED level (0, 1 or 2).
int dtedRows(int level);
// Longitude lines of a level at a cell's south latitude: fewer towards the
// poles (the DTED latitude zones).
int dtedCols(int level, int lat);

// Writes the cell whose south-west corner is (lat, lon) to path (its folder
// is made). Empty on success, else what went wrong with GDAL's output.
std::string makeDtedCell(const std::string& path, int lat, int lon, int level, const CellHeights& heights);

// The value GDAL reads from a raster at a place (gdallocationinfo -geoloc);
// false when it reads none.
bool gdalValueAt(const std::string& raster, double lat, double lon, double& value);

// A ZIP archive (stored, not compressed) of everything under folder, made
// by zip; empty on success, else zip's output.
std::string zipCells(const std::string& folder, const std::string& archive);

// Cell reads that cannot finish: puts a FIFO in the place of an archive that
// a dted::Source has already indexed, so that every later read of one of
// its cells opens the FIFO and waits in that open, with nobody writing,
// until releaseStalledRead lets it go.
void stallCellReads(const std::string& archive);
// Waits (at most 30 s) for a read waiting at the FIFO and lets it go with
// nothing to read, so that its cell comes out null; false when none came.
// Every read waiting at that moment goes.
bool releaseStalledRead(const std::string& archive);
// Waits (at most 30 s) until at least count threads of this process wait
// in the system call that opens a file, as stalled reads do; false when
// fewer ever did.
bool waitForStalledReads(int count);
// Waits (at most 30 s) until thread, once its id is known (not 0), waits in
// that system call; false when it never did.
bool waitForStalledRead(const std::atomic<pid_t>& thread);
