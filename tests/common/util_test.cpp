/*
 * Runs the helpers of common/util.h against small tables of inputs and expected results: text
 * handling, UTF-8 cutting, clocks, distances and files. The file tests each work in a fresh folder
 * from tempFolder() and delete it as their last step. A few tests change process-wide state: one
 * sets the time zone, one overrides the clocks and then removes the override, and one changes the
 * working directory and finishes in "/".
 */
#include "common/util.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

std::string tempFolder() {
  char pattern[] = "/tmp/skelvo-util-XXXXXX";
  // mkdtemp() overwrites the X characters in place, so pattern has to be a writable array and not
  // a pointer to a literal. It returns pattern itself, which is copied into the string before the
  // array goes out of scope.
  return mkdtemp(pattern);
}

TEST(Text, Trim) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},         {" \t\r\n", ""}, {"  a b  ", "a b"},
               {"\tx\r\n", "x"}, {"abc", "abc"},  {" \xC3\xA9 ", "\xC3\xA9"}};
  for (const auto& c : cases) EXPECT_EQ(trim(c.in), c.out) << '"' << c.in << '"';
}

TEST(Text, ToUpperTouchesOnlyAscii) {
  EXPECT_EQ(toUpper("yd1abc-7"), "YD1ABC-7");
  // The two bytes of é pass through unchanged while the z after them is still converted, so bytes
  // above 0x7F neither change nor stop the work.
  EXPECT_EQ(toUpper("\xC3\xA9z"), "\xC3\xA9Z");
  // The explicit length is needed: built from the literal alone, the string would end at the null
  // byte and the b after it would go untested.
  EXPECT_EQ(toUpper(std::string("a\0b", 3)), std::string("A\0B", 3));
}

// The number of fields is the number of separators plus one, and empty fields are kept. ",a,," has
// three commas and gives four fields; an empty input gives one empty field.
TEST(Text, Split) {
  struct Case {
    const char* in;
    std::vector<std::string> out;
  } cases[] = {
      {",a,,", {"", "a", "", ""}}, {"", {""}}, {"abc", {"abc"}}, {"a,b", {"a", "b"}}, {",", {"", ""}}};
  for (const auto& c : cases) EXPECT_EQ(split(c.in, ','), c.out) << c.in;
}

TEST(Text, LettersAndDigitsOnly) {
  // The rejected punctuation sits right beside the accepted ranges in ASCII: / and : around the
  // digits, @ and [ around the capitals, ` and { around the small letters. A range bound that is
  // off by one would show here.
  struct Case {
    std::string text;
    bool plain;
  } cases[] = {
      {"N0CALL", true}, {"abc123", true},    {"Z", true},         {"9", true},
      {"", false},      {"N0CALL-7", false}, {"A B", false},      {"AB\r", false},
      {"AB:", false},   {"@", false},        {"[", false},        {"`", false},
      {"{", false},     {"/", false},        {"\xC3\x89", false}, {std::string("A\0B", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(lettersAndDigits(c.text), c.plain) << c.text;
}

TEST(Text, FormatCutsAt1023Bytes) {
  EXPECT_EQ(format("%lld/%s/%.2f", 1LL << 40, "x", 1.5), "1099511627776/x/1.50");
  std::string longText(2000, 'q');
  // 1023 characters and the terminating null make 1024 bytes; the rest of the 2000 is dropped
  // without an error.
  EXPECT_EQ(format("%s", longText.c_str()), longText.substr(0, 1023));
}

TEST(Text, Utf8PrefixNeverSplitsACharacter) {
  struct Case {
    std::string text;
    // length is the number of bytes to keep: max or the text's size, whichever is smaller, moved
    // back if the cut would fall inside a character.
    size_t max, length;
  } cases[] = {
      {"abc", 5, 3},
      {"abcdef", 4, 4},
      {"a\xC3\xA9", 2, 1},  // é would be split: cut before it
      {"a\xC3\xA9", 3, 3},
      {"\xE2\x82\xAC\xE2\x82\xAC", 4, 3},  // two euro signs, room for one
      {"\xF0\x9F\x93\xA1x", 3, 0},         // a four-byte character that does not fit
      {"\x80\x80\x80\x80\x80\x80", 4, 4},  // no character start near: bytes
      {"", 0, 0},
      // Broken input is cut where it stands: stray continuation bytes belong
      // to no character, and a lead byte owns only as many as its length.
      {"a\x80\x80"
       "b",
       2, 2},
      {"ab\x80\x80\x80x", 4, 4},
      {"\xC3\xA9\x80x", 2, 2},  // é is whole; the 0x80 after it is stray
      {"\xC3\xA9\x80\x80x", 3, 3},
      {"\xE2\x82\xAC\x80", 3, 3},
      {"x\xC0\x80", 2, 2},  // 0xC0 starts no character
      {"x\xF8\x80\x80", 3, 3},
      {"\xF0\x9F\x93\xA1", 2, 0},  // a four-byte character still goes whole
  };
  for (const auto& c : cases) EXPECT_EQ(utf8Prefix(c.text, c.max), c.length) << c.max;
}

TEST(Time, ClockTextIsLocalTimeOfDay) {
  // Fixes the zone so that the expected texts hold on every machine; tzset() makes the C library
  // take up the changed TZ.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(clockText(0), "00:00:00");
  // 86399 is 24 * 3600 - 1, the last second of a day.
  EXPECT_EQ(clockText(86399), "23:59:59");
  EXPECT_EQ(clockText(3600 * 13 + 60 * 5 + 9), "13:05:09");
}

// 42.5 has an exact binary form, so the test can compare with EXPECT_EQ.
double fakeMonotonic() { return 42.5; }
time_t fakeWall() { return 1000; }

TEST(Time, ClockOverride) {
  double before = nowSeconds();
  EXPECT_GE(nowSeconds(), before);
  setClockOverride(fakeMonotonic, fakeWall);
  EXPECT_EQ(nowSeconds(), 42.5);
  EXPECT_EQ(wallSeconds(), 1000);
  // Null for both brings the real clocks back; otherwise later tests in this process would see
  // time standing still.
  setClockOverride(nullptr, nullptr);
  EXPECT_GE(nowSeconds(), before);
  EXPECT_GT(wallSeconds(), 1700000000);
}

TEST(Distance, Haversine) {
  EXPECT_EQ(distanceKm(-6.2, 106.8, -6.2, 106.8), 0.0);
  // Half the equator is pi times the radius. asin(1) is pi / 2 and 12742 km is the diameter, so
  // the product is about 20015.09 km.
  EXPECT_NEAR(distanceKm(0, 0, 0, 180), 12742 * std::asin(1.0), 1e-6);
  EXPECT_NEAR(distanceKm(90, 0, -90, 0), 20015.1, 0.1);
  // These points are exactly opposite each other, where rounding can push the argument of asin()
  // slightly above 1 and turn the result into NaN.
  EXPECT_FALSE(std::isnan(distanceKm(10, 20, -10, -160)));
  // One degree of latitude is about 111.2 km.
  EXPECT_NEAR(distanceKm(0, 0, 1, 0), 111.19, 0.01);
}

TEST(Printable, KeepsWellFormedUtf8Only) {
  struct Case {
    // Each rejected byte becomes one dot, so the length stays the same. In the first case 0x0A
    // gives one dot, é is kept, and E2 82 C3 gives three, because C3 cannot continue the sequence
    // that E2 began.
    std::string in, out;
  } cases[] = {
      {"\x41\x0A\xC3\xA9\xE2\x82\xC3", "A.\xC3\xA9..."},
      {"plain text ~", "plain text ~"},
      {std::string("\x00\x7F\x80\xC1\xF5\xFF", 6), "......"},
      {"\xE2\x82\xAC\xF0\x9F\x93\xA1", "\xE2\x82\xAC\xF0\x9F\x93\xA1"},
      {"\xF0\x9F\x93", "..."},
      {"\xE0\x80\x80", "\xE0\x80\x80"},  // only the shape is tested
  };
  for (const auto& c : cases) EXPECT_EQ(printableText(c.in), c.out);
}

TEST(Files, WriteReadReplace) {
  std::string dir = tempFolder();
  std::string path = dir + "/a.bin", other = dir + "/b.bin";
  std::string data(200000, '\0');
  // 7 and 256 share no factor, so i * 7 runs through all 256 byte values, null and newline among
  // them.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(writeFile(path, data, 0600));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::string back;
  ASSERT_TRUE(readFile(path, back));
  EXPECT_EQ(back, data);

  ASSERT_TRUE(writeFile(other, "new"));
  // Moves the first path over the second: the target takes the new content and the source name
  // disappears.
  ASSERT_TRUE(replaceFile(other, path));
  ASSERT_TRUE(readFile(path, back));
  EXPECT_EQ(back, "new");
  EXPECT_FALSE(std::filesystem::exists(other));
  EXPECT_FALSE(replaceFile(dir + "/missing", path));
  std::filesystem::remove_all(dir);
}

TEST(Files, Failures) {
  std::string dir = tempFolder();
  EXPECT_FALSE(writeFile(dir + "/no/such/folder/x", "data"));
  // A marker value: a failed read must leave the caller's string as it was.
  std::string out = "untouched";
  EXPECT_FALSE(readFile(dir + "/missing", out));
  EXPECT_EQ(out, "untouched");
  EXPECT_FALSE(readFile(dir, out)) << "a folder is not a file";
  EXPECT_EQ(out, "untouched");
  EXPECT_FALSE(readFile("/dev/null", out)) << "a device is not a regular file";
  // Refused at once, not waited on until somebody writes to it.
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  EXPECT_FALSE(readFile(dir + "/fifo", out)) << "a FIFO is not a regular file";
  EXPECT_EQ(openRegularFile(dir + "/fifo"), -1);
  // A regular file whose first read fails (nothing is mapped at address 0).
  EXPECT_FALSE(readFile("/proc/self/mem", out)) << "a read error is a failure";
  EXPECT_EQ(out, "untouched");

  // The bound: a file of ten bytes is read with room for ten, not for nine.
  ASSERT_TRUE(writeFile(dir + "/ten", "0123456789"));
  EXPECT_FALSE(readFile(dir + "/ten", out, 9));
  EXPECT_EQ(out, "untouched");
  EXPECT_TRUE(readFile(dir + "/ten", out, 10));
  EXPECT_EQ(out, "0123456789");
  uint64_t size = 0;
  int fd = openRegularFile(dir + "/ten", &size);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(size, 10u);
  // Close-on-exec keeps the descriptor from being inherited by programs this process starts.
  EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
  close(fd);
  std::filesystem::remove_all(dir);
}

TEST(Files, MakeDirsAndOpenFile) {
  std::string dir = tempFolder();
  makeDirs(dir + "/a/b/c/");
  makeDirs(dir + "/a/b/c");  // exists: ignored
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/a/b/c"));
  struct stat info {};
  ASSERT_EQ(stat((dir + "/a/b").c_str(), &info), 0);
  // Checks a folder created on the way, not the last one, so the mode must apply to each level.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  FILE* f = openFile(dir + "/a/log.txt", "ab");
  ASSERT_NE(f, nullptr);
  int flags = fcntl(fileno(f), F_GETFD);
  EXPECT_TRUE(flags & FD_CLOEXEC);
  fputs("x", f);
  fclose(f);
  EXPECT_EQ(openFile(dir + "/none/x", "rb"), nullptr);
  std::filesystem::remove_all(dir);
}

TEST(Files, CanonicalPathGivesOneSpellingPerFile) {
  const std::string dir = tempFolder();
  const std::string real = canonicalPath(dir);  // /tmp may itself be a link
  makeDirs(dir + "/a/b");
  ASSERT_TRUE(writeFile(dir + "/a/f.geojson", "{}"));
  ASSERT_EQ(symlink((dir + "/a").c_str(), (dir + "/link").c_str()), 0);
  // Needed for the last spelling, a bare file name that is resolved against the working directory.
  ASSERT_EQ(chdir((dir + "/a").c_str()), 0);
  for (const std::string& spelling :
       {dir + "/a/f.geojson", dir + "/a/./f.geojson", dir + "/a/b/../f.geojson", dir + "//a/f.geojson",
        dir + "/link/f.geojson", std::string("f.geojson")})
    EXPECT_EQ(canonicalPath(spelling), real + "/a/f.geojson") << spelling;
  EXPECT_EQ(canonicalPath(dir + "/a/b/"), real + "/a/b");
  // Components are looked up on disk and not cancelled as text, so "missing/.." is not simply
  // dropped even though /a exists.
  EXPECT_EQ(canonicalPath(dir + "/missing/../a"), dir + "/missing/../a") << "not resolvable: as given";
  // Leaves the folder before it is deleted, so that later tests do not run in a directory that no
  // longer exists.
  ASSERT_EQ(chdir("/"), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
