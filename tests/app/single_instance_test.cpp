/*
 * Checks how one running instance per folder is kept: the folder is hashed into a name, the name
 * gives the path of a lock file, and a lock held on that file turns a second holder away. The lock
 * tests and one name test use real files and links in temporary folders, while the path test
 * changes the process environment and puts it back.
 */
#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "common/util.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

// Names worked out with an independent MurmurHash64A (seed 0xc70f6907) over
// the UTF-8 bytes of folders that do not exist, hashed as given.
TEST(SingleInstance, NameHashesTheFolder) {
  EXPECT_EQ(instanceName(""), "AprsSkelvo_6142509188972423790");
  EXPECT_EQ(instanceName("/home/ham/aprs"), "AprsSkelvo_11079687136556246267");
  // With no such folder on disk, the trailing slash stays in the hashed text and changes the name.
  EXPECT_EQ(instanceName("/home/ham/aprs/"), "AprsSkelvo_12058589740416660151");
}

TEST(SingleInstance, EverySpellingOfOneFolderGivesOneName) {
  TempDir dir;
  // Both folders have to exist before the first name is taken, since a missing folder is hashed as
  // given and its spellings would differ.
  ASSERT_EQ(mkdir(dir.file("aprs").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(dir.file("other").c_str(), 0700), 0);
  ASSERT_EQ(symlink(dir.file("aprs").c_str(), dir.file("link").c_str()), 0);
  const std::string name = instanceName(dir.file("aprs"));
  for (const std::string& spelling : {dir.file("aprs/"), dir.file("aprs/."), dir.file("other/../aprs"),
                                      dir.path + "//aprs", dir.file("link")})
    EXPECT_EQ(instanceName(spelling), name) << spelling;
  EXPECT_NE(instanceName(dir.file("other")), name);
}

TEST(SingleInstance, LockFileFolder) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied because the setenv calls below may invalidate the pointer from getenv; afterwards saved
  // is tested for null only.
  std::string restore = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
  EXPECT_EQ(instanceLockPath("AprsSkelvo_1"), "/run/user/1000/AprsSkelvo_1");
  // In /tmp the user's id keeps the lock files of two users apart.
  const std::string shared = "/tmp/AprsSkelvo_1-" + std::to_string(getuid());
  // A relative value counts as no value, so the path falls back to /tmp just as when the variable
  // is unset.
  setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
  EXPECT_EQ(instanceLockPath("AprsSkelvo_1"), shared);
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(instanceLockPath("AprsSkelvo_1"), shared);
  if (saved) setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
}

TEST(SingleInstance, OneHolderAtATime) {
  TempDir dir;
  const std::string path = dir.file("AprsSkelvo_42");
  {
    InstanceLock first;
    ASSERT_EQ(first.acquire(path), InstanceLock::Acquired) << first.error;
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // first is still alive in this same process, so the refusal needs a lock tied to the open
    // file; one owned by the process would be granted again.
    InstanceLock second;
    EXPECT_EQ(second.acquire(path), InstanceLock::HeldElsewhere);
    // Another process sees it held as well (flock from util-linux).
    if (haveProgram("flock")) {
      EXPECT_EQ(runCommand({"flock", "-n", path, "true"}).exitCode, 1);
    }
    InstanceLock other;
    EXPECT_EQ(other.acquire(dir.file("AprsSkelvo_43")), InstanceLock::Acquired);
  }
  InstanceLock again;
  EXPECT_EQ(again.acquire(path), InstanceLock::Acquired) << "released with its holder";
}

TEST(SingleInstance, NoLockWhereTheFileCannotBeOpened) {
  TempDir dir;
  ASSERT_EQ(symlink("/etc/passwd", dir.file("AprsSkelvo_7").c_str()), 0);
  InstanceLock lock;
  EXPECT_EQ(lock.acquire(dir.file("AprsSkelvo_7")), InstanceLock::Unavailable)
      << "a symbolic link is never followed";
  EXPECT_NE(lock.error.find("AprsSkelvo_7"), std::string::npos);
  EXPECT_EQ(lock.acquire(dir.file("missing/AprsSkelvo_7")), InstanceLock::Unavailable);
}

TEST(SingleInstance, AnotherUsersLockFileIsNotUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  TempDir dir;
  const std::string path = dir.file("AprsSkelvo_8");
  ASSERT_TRUE(writeFile(path, "", 0666));
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);  // nobody
  InstanceLock lock;
  // Root can open the file whatever its mode, so the refusal has to come from a look at the owner.
  EXPECT_EQ(lock.acquire(path), InstanceLock::Unavailable);
  EXPECT_NE(lock.error.find("another user"), std::string::npos) << lock.error;
  EXPECT_EQ(lock.fd, -1);
}

}  // namespace
