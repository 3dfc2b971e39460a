// SPDX-License-Identifier: GPL-3.0-or-later
// The per-user working directory and the shipped start ephemerides.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "setup/setup.h"

#ifndef TRAVEK5_DATA_DIR
#define TRAVEK5_DATA_DIR ""
#endif
// The installed data folder relative to the installed program's folder (set by the build from
// the install layout).
#ifndef TRAVEK5_DATA_FROM_BIN
#define TRAVEK5_DATA_FROM_BIN "../share/travek5"
#endif

namespace travek5 {

namespace fs = std::filesystem;

namespace {

std::string withSeparator(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// Folders that may hold the shipped ephemerides, most specific first: the run-time override,
// the installed data folder found from the program's own location (/proc/self/exe, so an
// installed tree works wherever it was put), and the source tree's data folder known at build
// time, for programs run from the build folder.
std::vector<fs::path> dataFolders() {
  std::vector<fs::path> folders;
  const std::string overridden = environment("TRAVEK5_DATA_DIR");
  if (!overridden.empty()) folders.emplace_back(overridden);
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path())
    folders.push_back((exe.parent_path() / TRAVEK5_DATA_FROM_BIN).lexically_normal());
  if (!std::string(TRAVEK5_DATA_DIR).empty()) folders.emplace_back(TRAVEK5_DATA_DIR);
  return folders;
}

bool isRegularFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Copies `source` to `target` unless `target` exists. The copy is made under a temporary name
// in the target folder and then linked into place, which fails rather than replaces when the
// target has appeared meanwhile; so a half-written file never carries the real name and an
// existing file is never overwritten.
bool copyIfAbsent(const fs::path& source, const fs::path& target, std::string& error) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(target, ec))) return true;
  const fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".tmp-" +
                                                     std::to_string(::getpid()));
  fs::remove(temporary, ec);
  if (!fs::copy_file(source, temporary, fs::copy_options::none, ec)) {
    error = "Cannot copy " + source.string() + " to " + target.parent_path().string() + ": " +
            ec.message();
    fs::remove(temporary, ec);
    return false;
  }
  bool placed = true;
  fs::create_hard_link(temporary, target, ec);
  if (ec && !fs::exists(fs::symlink_status(target))) {
    // A file system without hard links: copy directly, still refusing to overwrite.
    std::error_code copyError;
    if (!fs::copy_file(source, target, fs::copy_options::none, copyError) &&
        !fs::exists(fs::symlink_status(target))) {
      error = "Cannot create " + target.string() + ": " + copyError.message();
      placed = false;
    }
  }
  fs::remove(temporary, ec);
  return placed;
}

}  // namespace

std::string shippedDataFile(const std::string& name) {
  for (const fs::path& folder : dataFolders())
    if (isRegularFile(folder / name)) return (folder / name).string();
  return "";
}

std::string standardDirectory() {
#ifdef _WIN32
  return "C:\\NOW-NEW\\";
#else
  const std::string xdg = environment("XDG_DATA_HOME");
  if (!xdg.empty() && xdg.front() == '/') return withSeparator(xdg) + "travek5/";
  const std::string home = environment("HOME");
  if (!home.empty()) return withSeparator(home) + ".local/share/travek5/";
  return "travek5/";
#endif
}

bool prepareWorkingDirectory(const std::string& dir, std::string& error) {
  error.clear();
  if (dir.empty()) {
    error = "No working folder given";
    return false;
  }
  const fs::path folder(dir);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
      error =
          "Cannot create the working folder " + dir + (ec ? ": " + ec.message() : std::string());
      return false;
    }
  }
  const std::vector<fs::path> folders = dataFolders();
  for (const char* name : {"EPHEM7.DB", "EPHEM1.DB"}) {
    const fs::path target = folder / name;
    if (fs::exists(fs::symlink_status(target, ec))) continue;
    fs::path source;
    for (const fs::path& candidate : folders) {
      if (isRegularFile(candidate / name)) {
        source = candidate / name;
        break;
      }
    }
    std::string copyError;
    if (source.empty()) {
      copyError = std::string("The shipped start ephemeris ") + name +
                  " was not found (set TRAVEK5_DATA_DIR to the folder that holds it)";
    } else {
      copyIfAbsent(source, target, copyError);
    }
    if (!copyError.empty()) error += (error.empty() ? "" : "; ") + copyError;
  }
  return true;
}

}  // namespace travek5
