/*
 * Checks where stationFolders puts the config and data folders, from an explicit path or from
 * environment variables, and which permissions makeFolders gives them. Environment changes
 * variables of the whole process for one scope, so each block sees only its own settings.
 */
#include "app/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// Sets environment variables for one test and puts the old values back.
struct Environment {
  explicit Environment(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (auto [name, value] : values) {
      const char* old = std::getenv(name);
      // Copied into a string, because the setenv or unsetenv below can invalidate the pointer from
      // getenv. nullopt records a variable that was not set.
      saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      if (value)
        setenv(name, value, 1);
      else
        unsetenv(name);
    }
  }
  ~Environment() {
    // A variable that was unset before is removed again, not left as an empty string.
    for (auto& [name, value] : saved)
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST(Folders, DataOptionHoldsBoth) {
  Folders folders = stationFolders("/srv/aprs");
  EXPECT_EQ(folders.config, "/srv/aprs");
  EXPECT_EQ(folders.data, "/srv/aprs");
}

TEST(Folders, XdgFolders) {
  {
    Environment env{{"HOME", "/home/ham"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/share"}};
    Folders folders = stationFolders("");
    EXPECT_EQ(folders.config, "/cfg/AprsSkelvo");
    EXPECT_EQ(folders.data, "/share/AprsSkelvo");
  }
  {
    // An unset variable and a relative path are both expected to fall back to the defaults under
    // HOME.
    Environment env{{"HOME", "/home/ham"}, {"XDG_CONFIG_HOME", nullptr}, {"XDG_DATA_HOME", "relative"}};
    Folders folders = stationFolders("");
    EXPECT_EQ(folders.config, "/home/ham/.config/AprsSkelvo");
    EXPECT_EQ(folders.data, "/home/ham/.local/share/AprsSkelvo");
  }
}

TEST(Folders, MadeForTheOwnerOnly) {
  TempDir dir;
  Folders folders{dir.file("a/config"), dir.file("b/data")};
  makeFolders(folders);
  for (const std::string& path : {folders.config, folders.data}) {
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type bits; the exact comparison then fails on any access for group
    // or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << path;
  }
}

}  // namespace
