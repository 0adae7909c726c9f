// Text, time, distance and whole-file helpers used by every subsystem.
// They hold no state of their own and take no locks, except the clock
// override that tests install before they start the code under test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// Copy without leading and trailing space, tab, CR and LF.
std::string trim(const std::string& text);
// ASCII a-z to A-Z; every other byte (UTF-8 included) unchanged.
std::string toUpper(std::string text);
// ASCII A-Z, a-z or 0-9 (no other byte, UTF-8 included).
bool letterOrDigit(char c);
// True when text is not empty and every byte is an ASCII letter or digit;
// the callers use it for names that are empty only when missing.
bool lettersAndDigits(std::string_view text);
// Fields between separators; empty fields stay, an empty text gives one field.
std::vector<std::string> split(const std::string& text, char separator);
// printf into a string, cut to its first 1023 bytes.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Length of the longest prefix of text of at most max bytes that does not
// end inside a UTF-8 sequence (a broken sequence is cut where it stands).
size_t utf8Prefix(const std::string& text, size_t max);
// Local time of day of a wall-clock time as "hh:mm:ss".
std::string clockText(time_t wallSeconds);

// Monotonic seconds with an arbitrary origin: the time base of every timer,
// retry and time-out.
double nowSeconds();
// Wall-clock seconds since the epoch: the time stamps of stations, log lines
// and messages.
time_t wallSeconds();
// Tests replace both clocks so that timers run without waiting; nullptr
// restores the system clock. Install before the code under test runs.
void setClockOverride(double (*monotonic)(), time_t (*wall)());

// Great-circle distance in km (haversine, earth diameter 12742 km).
double distanceKm(double lat1, double lon1, double lat2, double lon2);

// Creates every directory along the path with the given mode; errors,
// an existing directory included, are ignored.
void makeDirs(const std::string& path, unsigned mode = 0700);
// fopen with close-on-exec; nullptr on failure.
FILE* openFile(const std::string& path, const char* mode);
// The absolute path with every symbolic link, "." and ".." resolved
// (realpath): one spelling for one file or folder. A path that cannot be
// resolved (it does not exist, say) is returned as given.
std::string canonicalPath(const std::string& path);
// Renames from over to in one step (both on one file system).
bool replaceFile(const std::string& from, const std::string& to);
void sleepMs(int milliseconds);
// Every library loaded by now stays mapped until the process ends. Mesa's
// GL driver keeps allocations for the life of the process, reachable from
// its own globals; deleting the last GL context can unload it and strand
// them, and a leak checker would then report them at exit from a library
// no longer mapped, beyond any suppression. Called before deleting a
// context.
void keepLibrariesLoaded();
// Opens a regular file for reading without ever waiting in the open (a FIFO
// or device in its place is refused, not waited on): the descriptor, with
// close-on-exec, or -1. size, when given, receives the file's length.
int openRegularFile(const std::string& path, uint64_t* size = nullptr);
// Whole regular file into out; false (out untouched) when it cannot be read
// in full or holds more than maxBytes.
bool readFile(const std::string& path, std::string& out, size_t maxBytes = SIZE_MAX);
// Writes data to path (created with the given mode, or truncated), flushed
// and synced to disk; true only when every byte reached the file.
bool writeFile(const std::string& path, const std::string& data, unsigned mode = 0644);
// Display-safe copy of received bytes: printable ASCII and well-formed UTF-8
// sequences stay, every other byte becomes ".".
std::string printableText(const std::string& bytes);
