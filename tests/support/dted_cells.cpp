/*
 * Makes DTED elevation cells with GDAL's tools, reads single heights back and zips folders of
 * cells. It can also hold a reader inside its open call: stallCellReads puts a FIFO in the
 * archive's place, the wait functions watch this process's threads in /proc until they block
 * there, and releaseStalledRead lets them go.
 */
#include "tests/support/dted_cells.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "common/util.h"
#include "tests/support/fake_clock.h"
#include "tests/support/process.h"

int dtedRows(int level) { return level == 0 ? 121 : level == 1 ? 1201 : 3601; }

int dtedCols(int level, int lat) {
  // A cell is named by its southern edge: -50 spans -50 to -49 and counts as 49, with full
  // columns, while 50 counts as 50 and has half, 61 at level 0.
  int band = lat < 0 ? -lat - 1 : lat;  // the zone is that of the latitude nearer the equator
  int divisor = band >= 80 ? 6 : band >= 75 ? 4 : band >= 70 ? 3 : band >= 50 ? 2 : 1;
  return (dtedRows(level) - 1) / divisor + 1;
}

std::string makeDtedCell(const std::string& path, int lat, int lon, int level, const CellHeights& heights) {
  int rows = dtedRows(level), cols = dtedCols(level, lat);
  std::string raster;
  raster.reserve(static_cast<size_t>(rows) * cols * 2);
  for (int row = rows - 1; row >= 0; row--) {  // the raster runs from the north
    for (int col = 0; col < cols; col++) {
      auto value = static_cast<uint16_t>(static_cast<int16_t>(heights(col, row)));
      raster += static_cast<char>(value & 0xFF);
      raster += static_cast<char>(value >> 8);
    }
  }
  std::string base = path + ".src";
  // Rows and columns include both edges of the cell, so 121 rows are 1/120 degree apart. The upper
  // left corner is at lat + 1 because the first row is the northern edge.
  std::string header = format(
      "BYTEORDER I\nLAYOUT BIL\nNROWS %d\nNCOLS %d\nNBANDS 1\nNBITS 16\nPIXELTYPE SIGNEDINT\n"
      "ULXMAP %d\nULYMAP %d\nXDIM %.17g\nYDIM %.17g\n",
      rows, cols, lon, lat + 1, 1.0 / (cols - 1), 1.0 / (rows - 1));
  size_t slash = path.rfind('/');
  if (slash != std::string::npos) makeDirs(path.substr(0, slash));
  if (!writeFile(base + ".bil", raster) || !writeFile(base + ".hdr", header)) return "cannot write " + base;
  CommandResult made =
      runCommand({"gdal_translate", "-q", "-of", "DTED", "-a_srs", "EPSG:4326", base + ".bil", path});
  std::remove((base + ".bil").c_str());
  std::remove((base + ".hdr").c_str());
  std::remove((path + ".aux.xml").c_str());
  if (made.exitCode != 0) return "gdal_translate failed: " + made.output;
  return "";
}

bool gdalValueAt(const std::string& raster, double lat, double lon, double& value) {
  CommandResult read = runCommand(
      {"gdallocationinfo", "-valonly", "-geoloc", raster, format("%.12f", lon), format("%.12f", lat)});
  if (read.exitCode != 0) return false;
  char* end = nullptr;
  value = std::strtod(read.output.c_str(), &end);
  // Output without a number leaves end at the start, which gives false instead of a height of 0.
  return end != read.output.c_str();
}

std::string zipCells(const std::string& folder, const std::string& archive) {
  CommandResult zipped =
      runCommand({"sh", "-c", "cd \"$1\" && exec zip -q -r -0 \"$2\" .", "sh", folder, archive});
  return zipped.exitCode == 0 ? "" : "zip failed: " + zipped.output;
}

void stallCellReads(const std::string& archive) {
  // mkfifo fails on a path that exists.
  std::remove(archive.c_str());
  mkfifo(archive.c_str(), 0600);
}

bool releaseStalledRead(const std::string& archive) {
  // A writer's open that does not wait succeeds once a reader waits in its
  // own open, and lets that reader go.
  for (int waited = 0; waited < 30000; waited++) {
    int fd = open(archive.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      close(fd);
      return true;
    }
    // ENXIO means that no reader has the FIFO open yet; any other error ends the wait.
    if (errno != ENXIO) return false;
    sleepMs(1);
  }
  return false;
}

namespace {

// Whether the thread of this process with this id waits in the system call
// that opens a file, as a stalled read does.
bool waitsInOpen(const std::string& task) {
  std::ifstream call("/proc/self/task/" + task + "/syscall");
  long number = -1;
  // For a running thread the file holds the word "running", so reading a number fails and the
  // result is false.
  return call >> number && number == SYS_openat;
}

}  // namespace

bool waitForStalledReads(int count) {
  return waitReal(
      [count] {
        int opening = 0;
        DIR* tasks = opendir("/proc/self/task");
        if (!tasks) return false;
        while (const dirent* task = readdir(tasks))
          if (task->d_name[0] != '.' && waitsInOpen(task->d_name)) opening++;
        closedir(tasks);
        return opening >= count;
      },
      30);
}

bool waitForStalledRead(const std::atomic<pid_t>& thread) {
  // An id of 0 means that the thread has not stored its own yet.
  return waitReal([&thread] { return thread != 0 && waitsInOpen(std::to_string(thread.load())); }, 30);
}
