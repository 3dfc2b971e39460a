// SPDX-License-Identifier: GPL-3.0-or-later
// Every writer that replaces a file whole (FileReplacement / replaceWholeFile) under a write that
// fails part way: a child process with a file-size limit below the new contents' length (and
// SIGXFSZ ignored, so the write fails with EFBIG as on a full disk) runs the writer. The writer
// must report the failure, the old file must keep its bytes and the folder must hold nothing
// new. The same writer without the limit then replaces the file, which shows that the limit,
// not something else, stopped it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "figures/png_writer.h"
#include "platform/errors.h"
#include "platform/fileslots.h"
#include "platform/wholefile.h"
#include "sweep/sweep_support.h"

namespace travek5 {
namespace {

using std::filesystem::path;
using testing::CliResult;
using testing::TempFolder;

constexpr rlim_t kLimit = 400;  // bytes: below every new contents written here
const std::string kOldContents = "the old contents, kept whole\n";

// Runs `write` in a child process (with the file-size limit when `limited`); its exit status,
// 0 when the writer reported success.
int inChild(const std::function<bool()>& write, bool limited) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (limited) {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit r{};
      ::getrlimit(RLIMIT_FSIZE, &r);
      r.rlim_cur = kLimit;
      if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(3);
    }
    ::_exit(write() ? 0 : 1);
  }
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::set<std::string> namesIn(const path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    names.insert(entry.path().lexically_relative(folder).string());
  return names;
}

// A picture of 64 × 64 pixels of noise: a PNG of several kilobytes.
Image noisyImage() {
  Image image;
  image.width = image.height = 64;
  uint32_t state = 12345;
  for (int i = 0; i < image.width * image.height; ++i) {
    state = state * 1103515245u + 12345u;
    image.pixels.push_back(static_cast<Colour>(state >> 8) & 0xFFFFFF);
  }
  return image;
}

bool slotsReplace(const std::string& file, FileMode mode) {
  FileSlots slots;
  try {
    slots.openReplacement(1, file, mode);
    const std::string line(99, 'x');
    for (int i = 0; i < 20; ++i) {
      if (mode == FileMode::Output)
        slots.writeLine(1, line);
      else
        slots.putBytes(1, int64_t{i} * 99, line.data(), line.size());
    }
    slots.commit(1);
    return true;
  } catch (const RuntimeError&) {
    slots.closeAll();
    return false;
  }
}

struct WholeFileWriter {
  const char* name;
  const char* file;  // the file replaced, in the test's folder
  // Makes what the writer needs in folder (before the old contents are put in place).
  std::function<void(const path& folder, const path& scratch)> prepare;
  // Replaces the file; true when the writer reported success.
  std::function<bool(const path& folder, const path& scratch)> write;
};

const std::vector<WholeFileWriter>& writers() {
  static const std::vector<WholeFileWriter> table = {
      {"replaceWholeFile",
       "whole.bin",
       {},
       [](const path& folder, const path&) {
         const std::string bytes(2000, 'n');
         std::string error;
         return replaceWholeFile((folder / "whole.bin").string(), bytes.data(), bytes.size(), 0644,
                                 error);
       }},
      {"file slots, text lines (the stored command)",
       "TRAVEK5X.CM3",
       {},
       [](const path& folder, const path&) {
         return slotsReplace((folder / "TRAVEK5X.CM3").string(), FileMode::Output);
       }},
      {"file slots, bytes (the results snapshot)",
       "TRAVEK5X.DB3",
       {},
       [](const path& folder, const path&) {
         return slotsReplace((folder / "TRAVEK5X.DB3").string(), FileMode::Binary);
       }},
      {"PNG writer",
       "figure.png",
       {},
       [](const path& folder, const path&) {
         std::string error;
         return writePng(noisyImage(), (folder / "figure.png").string(), error);
       }},
      {"sweep collect (summary.csv)", "study/summary.csv",
       [](const path& folder, const path& scratch) {
         const CliResult made = testing::cli({"sweep", "--out", (folder / "study").string(), "--c",
                                              "0,1e5,2e5,3e5,4e5,5e5,6e5,7e5,8e5,9e5", "--dt",
                                              "100", "--end", "2", "--emit", "parallel"},
                                             scratch);
         ASSERT_EQ(made.status, 0) << made.err;
       },
       [](const path& folder, const path& scratch) {
         const CliResult r =
             testing::cli({"sweep", "collect", (folder / "study").string()}, scratch);
         return r.status == 0;
       }},
  };
  return table;
}

TEST(WholeFileReplacement, AWriteThatFailsPartWayKeepsTheOldFileAndLeavesNothing) {
  for (const WholeFileWriter& w : writers()) {
    SCOPED_TRACE(w.name);
    TempFolder folder, scratch;
    if (w.prepare) w.prepare(folder.path(), scratch.path());
    const path file = folder.path() / w.file;
    { std::ofstream(file, std::ios::binary) << kOldContents; }
    const std::set<std::string> before = namesIn(folder.path());

    EXPECT_EQ(inChild([&] { return w.write(folder.path(), scratch.path()); }, true), 1)
        << "the writer reports the failed write";
    EXPECT_EQ(testing::readText(file), kOldContents);
    EXPECT_EQ(namesIn(folder.path()), before) << "no fresh file is left behind";

    ASSERT_EQ(inChild([&] { return w.write(folder.path(), scratch.path()); }, false), 0);
    EXPECT_GT(std::filesystem::file_size(file), kLimit) << "the new contents exceed the limit";
    for (const std::string& name : namesIn(folder.path()))
      EXPECT_TRUE(before.contains(name) || name.find(".tmp") == std::string::npos) << name;
  }
}

// A fresh file whose name was taken over by another file before the rename: the replacement
// refuses, leaves the target and the other file alone.
TEST(WholeFileReplacement, AFreshFileReplacedByAnotherIsNeitherRenamedNorRemoved) {
  TempFolder folder;
  const std::string target = folder.file("target");
  { std::ofstream(target) << kOldContents; }
  FileReplacement r;
  ASSERT_EQ(r.create(target, 0644), 0);
  ASSERT_EQ(::write(r.fd(), "new", 3), 3);
  std::string fresh;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    if (entry.path().string() != target) fresh = entry.path().string();
  ASSERT_FALSE(fresh.empty());
  std::filesystem::remove(fresh);
  { std::ofstream(fresh) << "someone else's"; }
  EXPECT_EQ(r.commit(), FileReplacement::kNotTheFileMade);
  EXPECT_EQ(testing::readText(target), kOldContents);
  EXPECT_EQ(testing::readText(fresh), "someone else's");
}

}  // namespace
}  // namespace travek5
