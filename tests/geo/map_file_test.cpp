// Read-only mappings: what may be mapped, and files that shrink under them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/util.h"
#include "geo/layer.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(MapFile, OnlyRegularFilesWithBytes) {
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("data"), "abc"));
  geo::Buffer data = geo::mapFile(dir.file("data"));
  ASSERT_TRUE(data.data);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data), data.size), "abc");

  ASSERT_TRUE(writeFile(dir.file("empty"), ""));
  mkdir(dir.file("folder").c_str(), 0700);
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);  // must not wait for a writer
  for (const char* name : {"empty", "folder", "fifo", "missing"}) {
    geo::Buffer b = geo::mapFile(dir.file(name));
    EXPECT_FALSE(b.data) << name;
    EXPECT_EQ(b.size, 0u) << name;
  }
}

TEST(MapFile, CopiesShareTheMappingAndTheLastOneReleasesIt) {
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("data"), std::string(10000, 'x')));
  // Far more mappings made and dropped than can live at once.
  for (int i = 0; i < 5000; i++) {
    geo::Buffer b = geo::mapFile(dir.file("data"));
    ASSERT_TRUE(b.data) << i;
    geo::Buffer copy = b;
    b = {};
    EXPECT_EQ(copy.data[9999], 'x');
  }
}

TEST(MapFile, BytesLostToTruncationReadAsZero) {
  TempDir dir;
  const std::string path = dir.file("data");
  ASSERT_TRUE(writeFile(path, std::string(5 * 4096 + 100, 'x')));
  geo::Buffer b = geo::mapFile(path);
  ASSERT_TRUE(b.data);
  ASSERT_EQ(truncate(path.c_str(), 4096 + 10), 0);
  EXPECT_EQ(b.data[0], 'x');
  EXPECT_EQ(b.data[4096 + 9], 'x');
  EXPECT_EQ(b.data[4096 + 10], 0);  // the rest of the last page is zeroed by the kernel
  EXPECT_EQ(b.data[3 * 4096], 0);   // a page beyond the end: SIGBUS caught
  EXPECT_EQ(b.data[b.size - 1], 0);
  // Growing again does not bring back bytes already given up.
  ASSERT_TRUE(writeFile(path, std::string(5 * 4096 + 100, 'y')));
  EXPECT_EQ(b.data[b.size - 1], 0);
}

// A fault in a mapping made elsewhere still ends the process as before.
TEST(MapFileDeathTest, OtherMappingsStillFault) {
  TempDir dir;
  const std::string path = dir.file("other");
  ASSERT_TRUE(writeFile(path, std::string(3 * 4096, 'x')));
  auto faulted = [](int status) {
    // Killed by SIGBUS, or reported and ended by a sanitizer's own handler.
    return WIFSIGNALED(status) ? WTERMSIG(status) == SIGBUS : WEXITSTATUS(status) != 0;
  };
  EXPECT_EXIT(
      {
        geo::Buffer ours = geo::mapFile(path);  // installs the handler
        int fd = open(path.c_str(), O_RDONLY);
        auto* other =
            static_cast<volatile const char*>(mmap(nullptr, 3 * 4096, PROT_READ, MAP_SHARED, fd, 0));
        if (truncate(path.c_str(), 0) != 0) _exit(0);
        (void)ours;
        (void)other[2 * 4096];
        _exit(0);
      },
      faulted, "");
}

}  // namespace
