#include "app/command_line.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// One "%d" of a "%dx%d" scan, without sscanf's undefined overflow: true
// with the number and the end of its digits when there is one in range.
bool scanInt(const char* text, int& value, const char*& end) {
  char* stop = nullptr;
  errno = 0;
  long number = std::strtol(text, &stop, 10);
  end = stop;
  if (stop == text || errno == ERANGE || number < INT_MIN || number > INT_MAX) return false;
  value = static_cast<int>(number);
  return true;
}

// The window size as "%dx%d" reads it: what is not scanned stays 0, and a
// size below 1 pixel means the default.
void scanSize(const char* text, int& width, int& height) {
  width = height = 0;
  const char* end = nullptr;
  if (scanInt(text, width, end) && *end == 'x') scanInt(end + 1, height, end);
  if (width < 1) width = 0;
  if (height < 1) height = 0;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const argv[]) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--demo") == 0) {
      line.demo = true;
      continue;
    }
    std::string* text = nullptr;
    bool size = false;
    if (std::strcmp(arg, "--data") == 0)
      text = &line.dataDir;
    else if (std::strcmp(arg, "--screenshot") == 0)
      text = &line.screenshotPath;
    else if (std::strcmp(arg, "--screen") == 0)
      text = &line.screen;
    else if (std::strcmp(arg, "--size") == 0)
      size = true;
    if ((!text && !size) || i + 1 == argc) continue;
    const char* value = argv[++i];
    if (text)
      *text = value;
    else
      scanSize(value, line.width, line.height);
  }
  return line;
}
