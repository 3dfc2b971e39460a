// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Permissions do not bind root: a test of an unreadable file or a read-only folder runs the
// part that must be refused as the user nobody when the tests run as root (as CI runs them), on
// files given to nobody. Outside root these helpers change nothing.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace travek5::testing {

constexpr uid_t kNobody = 65534;  // uid and gid of nobody / nogroup on Debian

inline bool asRoot() { return ::geteuid() == 0; }

// Makes nobody the owner of folder and of everything in it.
inline void giveToNobody(const std::filesystem::path& folder) {
  if (!asRoot()) return;
  [[maybe_unused]] int rc = ::chown(folder.c_str(), kNobody, kNobody);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    rc = ::lchown(entry.path().c_str(), kNobody, kNobody);
}

// In a child process: gives up root for nobody (exit status 99 when that fails).
inline void becomeNobody() {
  if (!asRoot()) return;
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(99);
}

// A copy of a program that nobody may run, laid out as installed (bin/ and share/travek5/ with
// the shipped ephemerides), in a folder of its own under the temporary folder. The build's own
// program may sit under a folder only its owner can enter (a checkout in /root or in a
// `mktemp -d` folder). Outside root the program itself is used. Empty, with the reason in
// `why`, when the copy cannot be made.
class ProgramForNobody {
 public:
  ProgramForNobody(const std::string& program, const std::string& dataFolder) {
    namespace fs = std::filesystem;
    if (!asRoot()) {
      path_ = program;
      return;
    }
    std::string pattern = (fs::temp_directory_path() / "travek5-nobody-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      why_ = "cannot make a folder " + pattern;
      return;
    }
    root_ = pattern;
    std::error_code ec;
    const fs::path bin = root_ / "bin", data = root_ / "share" / "travek5";
    fs::create_directories(bin, ec);
    if (!ec) fs::create_directories(data, ec);
    const fs::path copy = bin / fs::path(program).filename();
    if (!ec) fs::copy_file(program, copy, ec);
    for (const char* name : {"EPHEM7.DB", "EPHEM1.DB"})
      if (!ec) fs::copy_file(fs::path(dataFolder) / name, data / name, ec);
    if (ec) {
      why_ = "cannot copy " + program + " for nobody: " + ec.message();
      return;
    }
    // Readable and executable for every user, folders included; writable by root alone.
    const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec;
    for (const fs::path& p : {root_, root_ / "share", bin, data, copy})
      if (!ec) fs::permissions(p, open, ec);
    for (const char* name : {"EPHEM7.DB", "EPHEM1.DB"})
      if (!ec)
        fs::permissions(data / name,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read,
                        ec);
    if (ec) {
      why_ = "cannot open the copy of " + program + " to nobody: " + ec.message();
      return;
    }
    path_ = copy.string();
  }
  ~ProgramForNobody() {
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }
  ProgramForNobody(const ProgramForNobody&) = delete;
  ProgramForNobody& operator=(const ProgramForNobody&) = delete;

  const std::string& path() const { return path_; }  // empty when the copy failed
  const std::string& why() const { return why_; }

 private:
  std::filesystem::path root_;
  std::string path_, why_;
};

}  // namespace travek5::testing
