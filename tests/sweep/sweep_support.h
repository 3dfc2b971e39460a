// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the sweep tests: travek5-cli run as a separate process with an argument vector
// (no shell), and the summary read back as rows of named fields.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files/files_support.h"

namespace travek5::testing {

struct CliResult {
  int status = -1;  // exit status, or -1 when the program did not exit by itself
  std::string out, err;
};

// A travek5-cli process with its standard output and error in files of `scratch`.
class CliProcess {
 public:
  CliProcess(const std::vector<std::string>& args, const fs::path& scratch)
      : outPath_(scratch / ("out-" + std::to_string(counter()))),
        errPath_(scratch / ("err-" + std::to_string(counter()++))) {
    std::vector<char*> argv;
    std::vector<std::string> all = {TRAVEK5_CLI};
    all.insert(all.end(), args.begin(), args.end());
    argv.reserve(all.size() + 1);
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::execv(TRAVEK5_CLI, argv.data());
      ::_exit(127);
    }
  }
  pid_t pid() const { return pid_; }
  std::string errorSoFar() const { return readText(errPath_); }
  CliResult wait() {
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    CliResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readText(outPath_);
    r.err = readText(errPath_);
    return r;
  }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  fs::path outPath_, errPath_;
  pid_t pid_ = -1;
};

inline CliResult cli(const std::vector<std::string>& args, const fs::path& scratch) {
  return CliProcess(args, scratch).wait();
}

// summary.csv as one map per row, field name to text (fields without quotes or commas).
inline std::vector<std::map<std::string, std::string>> readSummary(const fs::path& path) {
  std::istringstream in(readText(path));
  std::string line;
  std::vector<std::string> names;
  std::vector<std::map<std::string, std::string>> rows;
  const auto split = [](const std::string& text) {
    std::vector<std::string> fields;
    std::string field;
    std::stringstream s(text);
    while (std::getline(s, field, ',')) fields.push_back(field);
    if (!text.empty() && text.back() == ',') fields.push_back("");
    return fields;
  };
  if (std::getline(in, line)) names = split(line);
  while (std::getline(in, line)) {
    const std::vector<std::string> fields = split(line);
    std::map<std::string, std::string> row;
    for (size_t k = 0; k < names.size() && k < fields.size(); ++k) row[names[k]] = fields[k];
    rows.push_back(row);
  }
  return rows;
}

}  // namespace travek5::testing
