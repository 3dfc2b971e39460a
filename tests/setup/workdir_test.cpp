// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "setup/setup.h"

namespace travek5 {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as stored, so comparisons are exact. A file that cannot be opened
// gives an empty string, just as an empty file does.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because the pointer from getenv may not survive the setenv or
    // unsetenv below. had_ tells a variable that was set but empty from one that was not set.
    if (const char* old = std::getenv(name)) had_ = true, old_ = old;
    // A null value removes the variable for the scope.
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  bool had_ = false;
  std::string old_;
};

class WorkDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the six X's in place, so it needs a writable buffer, and
    // pattern then holds the real path.
    std::string pattern = (fs::temp_directory_path() / "travek5-workdir-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // Removing entries needs write and search permission on the folder. The error code overloads
    // keep a failed cleanup from throwing.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }
  fs::path root;
};

TEST_F(WorkDir, StandardDirectoryFollowsXdgDataHomeThenHome) {
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/data/home");
    EXPECT_EQ(standardDirectory(), "/data/home/travek5/");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", "/home/user");
    EXPECT_EQ(standardDirectory(), "/home/user/.local/share/travek5/");
  }
  {
    // A relative XDG_DATA_HOME counts as unset, and the slash ending HOME must not be doubled in
    // the result.
    ScopedEnv xdg("XDG_DATA_HOME", "relative/is/ignored");
    ScopedEnv home("HOME", "/home/user/");
    EXPECT_EQ(standardDirectory(), "/home/user/.local/share/travek5/");
  }
}

TEST_F(WorkDir, CreatesTheFolderAndCopiesTheShippedEphemerides) {
  // With the variable unset, the files must come from the folder named by the macro
  // TRAVEK5_DATA_DIR, which the comparison below reads.
  ScopedEnv data("TRAVEK5_DATA_DIR", nullptr);
  const std::string dir = (root / "a" / "b" / "travek5").string() + "/";
  std::string error;
  ASSERT_TRUE(prepareWorkingDirectory(dir, error)) << error;
  EXPECT_EQ(error, "");
  for (const char* name : {"EPHEM7.DB", "EPHEM1.DB"}) {
    EXPECT_EQ(readAll(fs::path(dir) / name), readAll(fs::path(TRAVEK5_DATA_DIR) / name)) << name;
  }
  // Nothing but the two files (no temporary left behind).
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) count += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(count, 2);
}

TEST_F(WorkDir, NeverOverwritesAnExistingFile) {
  const std::string dir = (root / "w").string() + "/";
  fs::create_directories(dir);
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // call.
  std::ofstream(dir + "EPHEM7.DB") << "mine";
  std::string error;
  ASSERT_TRUE(prepareWorkingDirectory(dir, error)) << error;
  EXPECT_EQ(readAll(dir + "EPHEM7.DB"), "mine");
  EXPECT_EQ(readAll(dir + "EPHEM1.DB"), readAll(fs::path(TRAVEK5_DATA_DIR) / "EPHEM1.DB"));
}

TEST_F(WorkDir, DataFolderOverrideFromTheEnvironment) {
  const fs::path shipped = root / "shipped";
  fs::create_directories(shipped);
  // Contents unlike the real files show which folder was the source.
  std::ofstream(shipped / "EPHEM7.DB") << "seven";
  std::ofstream(shipped / "EPHEM1.DB") << "one";
  ScopedEnv data("TRAVEK5_DATA_DIR", shipped.c_str());
  const std::string dir = (root / "w").string() + "/";
  std::string error;
  ASSERT_TRUE(prepareWorkingDirectory(dir, error)) << error;
  EXPECT_EQ(readAll(dir + "EPHEM7.DB"), "seven");
  EXPECT_EQ(readAll(dir + "EPHEM1.DB"), "one");
}

TEST_F(WorkDir, FolderThatCannotBeMadeIsReported) {
  std::ofstream(root / "file") << "x";  // a file where a folder should be
  std::string error;
  EXPECT_FALSE(prepareWorkingDirectory((root / "file" / "sub").string() + "/", error));
  EXPECT_NE(error.find("Cannot create the working folder"), std::string::npos) << error;
  // Cleared so that the second message cannot be the first one left over.
  error.clear();
  EXPECT_FALSE(prepareWorkingDirectory((root / "file").string() + "/", error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(readAll(root / "file"), "x");
}

}  // namespace
}  // namespace travek5
