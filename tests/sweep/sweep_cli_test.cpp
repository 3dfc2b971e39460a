// SPDX-License-Identifier: GPL-3.0-or-later
// travek5-cli sweep as a user runs it: the points and their manifest, the emitted job lines
// and job array (run here without a scheduler), Ctrl-C and resume, and the collector.
#include <gtest/gtest.h>

#include <sys/file.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <thread>

#include "sweep/sweep_support.h"

namespace travek5::testing {
namespace {

// Runs a command line through the shell in folder `cwd`, as GNU parallel runs a job line.
int runShell(const std::string& shell, const std::string& command, const fs::path& cwd) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::execl(shell.c_str(), shell.c_str(), "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

bool anyFileNamed(const fs::path& root, const std::string& name) {
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.path().filename() == name) return true;
  return false;
}

class SweepCli : public ::testing::Test {
 protected:
  TempFolder work, scratch;
  std::string folder(const std::string& name) const { return (work.path() / name).string(); }
  CliResult sweep(std::vector<std::string> args) {
    args.insert(args.begin(), "sweep");
    return cli(args, scratch.path());
  }
  // A child process that holds the lock of the lock file `path` (taken with flock, as another
  // program might) until it is ended; -1 when the lock could not be taken.
  static pid_t lockHolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return -1;
    }
    const pid_t holder = ::fork();
    if (holder == 0) {
      ::pause();  // holds the lock it inherited until it is ended
      ::_exit(0);
    }
    ::close(fd);
    return holder;
  }
  static void endHolder(pid_t holder) {
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
  }
};

TEST_F(SweepCli, UsageErrorsNameTheValueAndTouchNothing) {
  const std::string out = folder("never");
  const auto pointsFile = [&](const std::string& name, const std::string& text) {
    std::string path = (scratch.path() / name).string();
    writeText(path, text);
    return path;
  };
  const std::string badColumn = pointsFile("bad-column.csv", "test,speed\n1,1\n");
  const std::string twice = pointsFile("twice.csv", "c\n0\n300000\n0\n");
  const std::string short_ = pointsFile("short.csv", "test,planet\n1\n");
  const std::string refused = pointsFile("refused.csv", "test,planet\n2,1\n");
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "--out DIR is required"},
      {{"--out", out, "--c", "0,,1"}, "empty value in the list '0,,1'"},
      {{"--out", out, "--c", "1,1"}, "the value 1 is listed twice"},
      {{"--out", out, "--dt", "100,fast"}, "option --dt: 'fast' is not a plain decimal number"},
      {{"--out", out, "--dt", "100,0"}, "option --dt: '0'"},
      {{"--out", out, "--test", "8"}, "must be a whole number from 1 to 7"},
      {{"--out", out, "--test", "1,2", "--planet", "1"},
       "the point with test 2, planet 1 cannot run: test 2 needs a second planet"},
      {{"--out", out, "--planet", "1.5"}, "must be a whole number from 0 to 10"},
      {{"--out", out, "--end", "-1"}, "the points of a sweep must end"},
      {{"--out", out, "--subtest", "15"}, "not a whole number from 1 to 14"},
      {{"--out", out, "--emit", "cloud"}, "choose local, slurm or parallel"},
      {{"--out", out, "--emit", "slurm", "--jobs", "2"}, "--jobs is for --emit local"},
      {{"--out", out, "--jobs", "0"}, "--jobs"},
      {{"--out", out, "--speed", "1"}, "unknown option --speed"},
      {{"--out", out + "\nrm -rf x"}, "control character"},
      {{"--out", out, "--c", "0,1", "--v", "0", "--zip", "c,v"}, "differ in length"},
      {{"--out", out, "--c", "0,1", "--zip", "c"}, "name two options or more"},
      {{"--out", out, "--c", "0,1", "--zip", "c,speed"}, "'speed' is not a run option"},
      {{"--out", out, "--c", "0,1", "--zip", "c,v"}, "--v is not given"},
      {{"--out", out, "--points", folder("missing.csv")}, "the file cannot be read"},
      {{"--out", out, "--points", badColumn}, "the column 'speed' is not a run option"},
      {{"--out", out, "--points", twice}, "line 4: the point is listed twice"},
      {{"--out", out, "--points", short_}, "line 2: 1 values for 2 columns"},
      {{"--out", out, "--points", short_, "--test", "1"}, "give it in one place"},
      {{"--out", out, "--points", refused}, "test 2 needs a second planet"},
      {{"collect"}, "collect needs the sweep folder"},
      {{"collect", out, "--extrapolate", "c"}, "only the time step can be extrapolated"},
      {{"collect", out, "--order", "1"}, "--order belongs to --extrapolate dt"},
      {{"collect", out, "--extrapolate", "dt", "--order", "-1"}, "--order: give a number"},
      {{"collect", out, "--body", "11"}, "not a whole number from 1 to 10"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE("sweep " + shown);
    const CliResult r = sweep(c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
  }
  const CliResult missing = sweep({"collect", out});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot read " + out + "/manifest.csv"), std::string::npos)
      << missing.err;
}

TEST_F(SweepCli, ManifestHoldsTheProductAndAnotherSweepIsRefused) {
  const std::string dir = folder("study");
  const CliResult r = sweep({"--out", dir, "--c", "0,100000", "--v", "0,10", "--dt", "100", "--end",
                             "2", "--emit", "parallel"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The first option varies slowest; the rest is the preset of sub test 7.
  // Options added later (the method, the relativistic term) come after the first ten.
  const std::string manifest = readText(dir + "/manifest.csv");
  EXPECT_EQ(manifest,
            "point,folder,subtest,database,test,planet,c,dt,ecc,v,phi,disp,save,end,method,gr\n"
            "p001,p001,7,0,1,1,0,100,0.2056317524914,0,0,-1,1,2,euler,0\n"
            "p002,p002,7,0,1,1,0,100,0.2056317524914,10,0,-1,1,2,euler,0\n"
            "p003,p003,7,0,1,1,100000,100,0.2056317524914,0,0,-1,1,2,euler,0\n"
            "p004,p004,7,0,1,1,100000,100,0.2056317524914,10,0,-1,1,2,euler,0\n");
  // The manifest of an older sweep, without them (or with the method only), is read with their
  // standard values; the summary has them after the result columns.
  for (int dropped : {1, 2}) {
    SCOPED_TRACE(::testing::Message() << dropped << " columns dropped");
    std::string older;
    std::istringstream lines(manifest);
    for (std::string line; std::getline(lines, line);) {
      for (int k = 0; k < dropped; ++k) line = line.substr(0, line.rfind(','));
      older += line + "\n";
    }
    writeText(dir + "/manifest.csv", older);
    const CliResult collected = sweep({"collect", dir});
    EXPECT_EQ(collected.status, 0) << collected.err;
    const std::string summary = readText(dir + "/summary.csv");
    const std::string head = summary.substr(0, summary.find('\n'));
    EXPECT_EQ(head.rfind(",method,gr"), head.size() - 10) << summary;
    EXPECT_NE(summary.find(",euler,0\n"), std::string::npos) << summary;
  }
  writeText(dir + "/manifest.csv", manifest);
  // Each point's own stored command.
  EXPECT_EQ(readText(dir + "/p004/TRAVEK5X.CM7"),
            "7,14\r\n0,10,2,100,100000\r\n-1,1,0.2056317524914,1,0\r\n1\r\n");
  EXPECT_TRUE(fs::exists(dir + "/p001/EPHEM7.DB"));

  // The same sweep again is the same sweep (for another emitter too); a different one is not.
  EXPECT_EQ(sweep({"--out", dir, "--c", "0,1e5", "--v", "0,10", "--dt", "100", "--end", "2",
                   "--emit", "slurm"})
                .status,
            0);
  const std::string definition = readText(dir + "/definition.txt");
  const CliResult other = sweep({"--out", dir, "--c", "0,200000", "--v", "0,10", "--dt", "100",
                                 "--end", "2", "--emit", "parallel"});
  EXPECT_EQ(other.status, 2);
  EXPECT_NE(other.err.find("holds a different sweep"), std::string::npos) << other.err;
  EXPECT_EQ(readText(dir + "/definition.txt"), definition);
  EXPECT_FALSE(fs::exists(dir + "/p005"));

  // A points file is part of the definition: the same rows resume, other rows are refused.
  const std::string points = folder("points");
  const std::string file = (scratch.path() / "points.csv").string();
  writeText(file, "c,v\n0,0\n300000,10\n");
  ASSERT_EQ(sweep({"--out", points, "--points", file, "--end", "2", "--emit", "parallel"}).status,
            0);
  EXPECT_EQ(sweep({"--out", points, "--points", file, "--end", "2", "--emit", "parallel"}).status,
            0);
  writeText(file, "c,v\n0,0\n300000,20\n");
  const CliResult changed =
      sweep({"--out", points, "--points", file, "--end", "2", "--emit", "parallel"});
  EXPECT_EQ(changed.status, 2);
  EXPECT_NE(changed.err.find("holds a different sweep"), std::string::npos) << changed.err;
}

// The job lines and the job array keep a folder name with quotes, blanks and shell syntax a
// name: run as a scheduler runs them, every point runs in its own folder and nothing else runs.
TEST_F(SweepCli, EmittedJobsQuoteTheFoldersAndRunEachPoint) {
  const std::string hostile = "a 'b' \"c\" $(touch INJECTED); `touch INJECTED` & d";
  for (const char* emit : {"parallel", "slurm"}) {
    SCOPED_TRACE(emit);
    const std::string dir = folder(std::string(emit) + " " + hostile);
    const CliResult r =
        sweep({"--out", dir, "--c", "0,300000", "--dt", "100", "--end", "2", "--emit", emit});
    ASSERT_EQ(r.status, 0) << r.err;
    if (std::string(emit) == "parallel") {
      const std::vector<std::string> jobs = lines(readText(dir + "/jobs.txt"));
      ASSERT_EQ(jobs.size(), 2u);
      for (const std::string& job : jobs)
        EXPECT_EQ(runShell("/bin/sh", job, scratch.path()), 0) << job;
    } else {
      const std::string script = readText(dir + "/sweep.sbatch");
      EXPECT_NE(script.find("#SBATCH --array=1-2\n"), std::string::npos) << script;
      // Each task of the array as Slurm starts it: the script with its task number.
      for (const char* task : {"SLURM_ARRAY_TASK_ID=1", "SLURM_ARRAY_TASK_ID=2"}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
          if (::chdir(scratch.path().c_str()) != 0) ::_exit(126);
          ::putenv(const_cast<char*>(task));
          ::execl("/bin/bash", "bash", (dir + "/sweep.sbatch").c_str(),
                  static_cast<char*>(nullptr));
          ::_exit(127);
        }
        int raw = 0;
        ::waitpid(pid, &raw, 0);
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << task;
      }
    }
    ASSERT_EQ(sweep({"collect", dir}).status, 0);
    const auto rows = readSummary(dir + "/summary.csv");
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) EXPECT_EQ(row.at("status"), "done") << row.at("point");
    EXPECT_TRUE(fs::exists(dir + "/p002/exec.log"));
  }
  EXPECT_FALSE(anyFileNamed(work.path(), "INJECTED"));
  EXPECT_FALSE(anyFileNamed(scratch.path(), "INJECTED"));
}

// Ctrl-C stops every point; the same sweep again finishes them, with the records of a sweep
// that was never stopped.
TEST_F(SweepCli, CtrlCStopsEveryPointAndTheSameSweepResumes) {
  const std::vector<std::string> points = {"--c",   "0,300000", "--dt",   "200",
                                           "--end", "24",       "--jobs", "2"};
  const std::string dir = folder("stopped");
  std::vector<std::string> args = {"sweep", "--out", dir};
  args.insert(args.end(), points.begin(), points.end());
  CliProcess running(args, scratch.path());
  // Once both points have written two records, the Ctrl-C of the terminal (SIGINT to the
  // sweep): the resumed points go on from a snapshot in the middle of their runs.
  const auto recordsOf = [&](const char* point) {
    std::error_code ec;
    const auto size = fs::file_size(dir + "/" + point + "/TRAVEK5X.OU7", ec);
    return ec ? 0 : size / 188;
  };
  const auto started = std::chrono::steady_clock::now();
  while (!(recordsOf("p001") >= 2 && recordsOf("p002") >= 2) &&
         std::chrono::steady_clock::now() - started < std::chrono::seconds(120))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ::kill(running.pid(), SIGINT);
  const CliResult stopped = running.wait();
  ASSERT_EQ(stopped.status, 0) << stopped.err;
  if (stopped.err.find("points not done") == std::string::npos)
    GTEST_SKIP() << "both points finished before the Ctrl-C arrived: " << stopped.err;
  EXPECT_NE(stopped.err.find("stopping every point"), std::string::npos) << stopped.err;
  for (const auto& row : readSummary(dir + "/summary.csv"))
    EXPECT_TRUE(row.at("status") == "stopped" || row.at("status") == "done")
        << row.at("point") << ": " << row.at("status") << " " << row.at("message");

  std::vector<std::string> again = {"--out", dir};
  again.insert(again.end(), points.begin(), points.end());
  const CliResult resumed = sweep(again);
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  const std::string whole = folder("whole");
  std::vector<std::string> once = {"--out", whole};
  once.insert(once.end(), points.begin(), points.end());
  ASSERT_EQ(sweep(once).status, 0);
  for (const char* point : {"p001", "p002"}) {
    EXPECT_TRUE(readBytes(dir + "/" + point + "/TRAVEK5X.OU7") ==
                readBytes(whole + "/" + point + "/TRAVEK5X.OU7"))
        << point << ": the records of the stopped and resumed sweep differ";
  }
  for (const auto& row : readSummary(dir + "/summary.csv")) EXPECT_EQ(row.at("status"), "done");
}

// A point whose sub test lock another process holds (however it took it) is left to that
// process by the sweep, which runs the others; once the lock is free the same sweep runs it.
TEST_F(SweepCli, APointHeldByAnotherProcessIsLeftToIt) {
  const std::string dir = folder("held");
  const std::vector<std::string> points = {"--out", dir, "--c", "0,300000", "--end", "1"};
  std::vector<std::string> emit = points;
  emit.insert(emit.end(), {"--emit", "parallel"});
  ASSERT_EQ(sweep(emit).status, 0);
  const pid_t holder = lockHolder(dir + "/p002/TRAVEK5X.LK7");
  ASSERT_GT(holder, 0);
  const CliResult first = sweep(points);
  endHolder(holder);
  EXPECT_NE(first.err.find("point p002 is running in another process; left to it"),
            std::string::npos)
      << first.err;
  const std::vector<std::map<std::string, std::string>> rows = readSummary(dir + "/summary.csv");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("status"), "done");
  EXPECT_NE(rows[1].at("status"), "done") << "the held point was run";
  EXPECT_FALSE(fs::exists(dir + "/p002/TRAVEK5X.OU7")) << "the held point was run";
  const CliResult second = sweep(points);
  ASSERT_EQ(second.status, 0) << second.err;
  for (const auto& row : readSummary(dir + "/summary.csv")) EXPECT_EQ(row.at("status"), "done");
}

TEST_F(SweepCli, CollectGivesEachPointsStatusAndTheDifferenceFromTheBaseline) {
  const std::string dir = folder("finite-c");
  // 15 records a point: enough for the batch-means errors.
  ASSERT_EQ(sweep({"--out", dir, "--c", "0,300000", "--v", "10", "--phi", "77.4", "--dt", "100",
                   "--end", "14", "--jobs", "2"})
                .status,
            0);
  const CliResult collected = sweep({"collect", dir, "--baseline", "c=0"});
  ASSERT_EQ(collected.status, 0) << collected.err;
  auto rows = readSummary(dir + "/summary.csv");
  ASSERT_EQ(rows.size(), 2u);
  const auto number = [](const std::string& text) { return std::stod(text); };
  for (const auto& row : rows) {
    EXPECT_EQ(row.at("status"), "done");
    EXPECT_EQ(row.at("revolutions"), "14");
    EXPECT_EQ(row.at("baseline_point"), "p001");
    EXPECT_EQ(row.at("rate_stderr_method"), "batch_means");
    EXPECT_EQ(row.at("short_run"), "false");
    EXPECT_GT(number(row.at("rate_stderr_ols_arcsec_per_century")), 0);
    EXPECT_GT(number(row.at("origin_node_rate_stderr_arcsec_per_century")), 0);
  }
  // The difference from the two rows' own numbers; its error from the paired difference of
  // the two runs' turns, record by record, in which their shared periodic residuals cancel
  // (not the two errors in quadrature).
  const auto& base = rows[0];
  const auto& finite = rows[1];
  EXPECT_EQ(
      number(finite.at("rate_diff_arcsec_per_century")),
      number(finite.at("rate_arcsec_per_century")) - number(base.at("rate_arcsec_per_century")));
  EXPECT_EQ(finite.at("rate_diff_stderr_method"), "paired");
  const double quadrature = std::hypot(number(finite.at("rate_stderr_arcsec_per_century")),
                                       number(base.at("rate_stderr_arcsec_per_century")));
  EXPECT_GT(number(finite.at("rate_diff_stderr_arcsec_per_century")), 0);
  EXPECT_NE(number(finite.at("rate_diff_stderr_arcsec_per_century")), quadrature);
  EXPECT_EQ(number(finite.at("varpi_rate_diff_arcsec_per_century")),
            number(finite.at("varpi_rate_arcsec_per_century")) -
                number(base.at("varpi_rate_arcsec_per_century")));
  EXPECT_EQ(number(finite.at("origin_node_rate_diff_arcsec_per_century")),
            number(finite.at("origin_node_rate_arcsec_per_century")) -
                number(base.at("origin_node_rate_arcsec_per_century")));
  EXPECT_EQ(base.at("rate_diff_arcsec_per_century"), "0");
  EXPECT_NE(readText(dir + "/summary.json").find("\"baseline\": {\"c\": 0}"), std::string::npos);

  // Folders of a version that wrote no status file: their state comes from the exec log.
  for (const char* point : {"p001", "p002"}) fs::remove(dir + "/" + point + "/TRAVEK5X.ST7.json");

  // A damaged snapshot, and a point whose exec ended with an error: failed, with the message;
  // the collector changes no point file.
  const fs::path snapshot = dir + "/p002/TRAVEK5X.DB7";
  fs::resize_file(snapshot, 100);
  fs::remove(dir + "/p001/TRAVEK5X.DB7");
  {
    std::ofstream log(dir + "/p001/exec.log", std::ios::app);
    log << "rev 3/4  years 0.700  factor 1\n"
           "travek5-cli exec: cannot read the command file of sub test 7 (Run-time error 53: "
           "File not found)\n";
  }
  ASSERT_EQ(sweep({"collect", dir}).status, 0);
  rows = readSummary(dir + "/summary.csv");
  EXPECT_EQ(rows[0].at("status"), "failed");
  EXPECT_NE(rows[0].at("message").find("Run-time error 53"), std::string::npos)
      << rows[0].at("message");
  EXPECT_EQ(rows[1].at("status"), "failed");
  EXPECT_NE(rows[1].at("message").find("cannot be restored"), std::string::npos)
      << rows[1].at("message");
  EXPECT_EQ(fs::file_size(snapshot), 100u);
  EXPECT_FALSE(fs::exists(dir + "/p001/TRAVEK5X.DB7"));

  // A point whose sub test lock another process holds is running; the collector only looks.
  {
    const pid_t holder = lockHolder(dir + "/p002/TRAVEK5X.LK7");
    ASSERT_GT(holder, 0);
    ASSERT_EQ(sweep({"collect", dir}).status, 0);
    EXPECT_EQ(readSummary(dir + "/summary.csv")[1].at("status"), "running");
    endHolder(holder);
    ASSERT_EQ(sweep({"collect", dir}).status, 0);
    EXPECT_EQ(readSummary(dir + "/summary.csv")[1].at("status"), "failed");
  }

  // A point that never ran.
  for (const char* file : {"exec.log", "TRAVEK5X.OU7"}) fs::remove(dir + "/p001/" + file);
  ASSERT_EQ(sweep({"collect", dir}).status, 0);
  EXPECT_EQ(readSummary(dir + "/summary.csv")[0].at("status"), "pending");

  for (const char* baseline : {"c=5", "speed=0", "c", "c=0,c=0"}) {
    const CliResult bad = sweep({"collect", dir, "--baseline", baseline});
    EXPECT_EQ(bad.status, 2) << baseline;
    EXPECT_NE(bad.err.find("--baseline"), std::string::npos) << bad.err;
  }
}

// A strict JSON parser that says whether `text` is one JSON value and nothing else (RFC 8259:
// no NaN, no Infinity, no empty values, no trailing commas).
class StrictJson {
 public:
  static bool valid(const std::string& text) {
    StrictJson j{text};
    j.blank();
    if (!j.value()) return false;
    j.blank();
    return j.at_ == text.size();
  }

 private:
  explicit StrictJson(const std::string& text) : t_(text) {}
  const std::string& t_;
  size_t at_ = 0;
  bool more() const { return at_ < t_.size(); }
  char peek() const { return more() ? t_[at_] : '\0'; }
  void blank() {
    while (more() && (peek() == ' ' || peek() == '\n' || peek() == '\r' || peek() == '\t')) ++at_;
  }
  bool literal(const char* word) {
    const std::string w = word;
    if (t_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }
  bool digits() {
    const size_t start = at_;
    while (more() && std::isdigit(static_cast<unsigned char>(peek()))) ++at_;
    return at_ > start;
  }
  bool number() {
    if (peek() == '-') ++at_;
    if (peek() == '0') {
      ++at_;
    } else if (!digits()) {
      return false;
    }
    if (peek() == '.') {
      ++at_;
      if (!digits()) return false;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++at_;
      if (peek() == '+' || peek() == '-') ++at_;
      if (!digits()) return false;
    }
    return true;
  }
  bool string() {
    if (peek() != '"') return false;
    ++at_;
    while (more() && peek() != '"') {
      if (static_cast<unsigned char>(peek()) < 0x20) return false;
      if (peek() == '\\') {
        ++at_;
        if (!more() || std::string("\"\\/bfnrtu").find(peek()) == std::string::npos) return false;
      }
      ++at_;
    }
    if (!more()) return false;
    ++at_;
    return true;
  }
  bool members(char close, bool keyed) {
    ++at_;
    blank();
    if (peek() == close) {
      ++at_;
      return true;
    }
    for (;;) {
      blank();
      if (keyed) {
        if (!string()) return false;
        blank();
        if (peek() != ':') return false;
        ++at_;
        blank();
      }
      if (!value()) return false;
      blank();
      if (peek() == close) {
        ++at_;
        return true;
      }
      if (peek() != ',') return false;
      ++at_;
    }
  }
  bool value() {
    switch (peek()) {
      case '{': return members('}', true);
      case '[': return members(']', false);
      case '"': return string();
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: return number();
    }
  }
};

TEST(StrictJsonParser, TellsJsonFromWhatIsNot) {
  for (const char* good : {"{}", "[1, -0.5e3, \"a\\\"b\", null, true]", "{\"c\": 0}"})
    EXPECT_TRUE(StrictJson::valid(good)) << good;
  for (const char* bad :
       {"{\"c\": ,}", "{\"c\": NaN}", "[1,]", "{\"c\": nan}", "[Infinity]", "{} x"})
    EXPECT_FALSE(StrictJson::valid(bad)) << bad;
}

// The collector takes each point's values from the point's own command and checks them against
// the manifest: a point folder that is a link to another point, or whose command holds other
// values, is failed with the reason and no rates; a manifest that lists a point twice or holds a
// value that is no finite number is refused, naming the line. summary.json is valid JSON in every
// case. Once the folder is the sweep's again, the same sweep completes and collects as before.
TEST_F(SweepCli, CollectChecksEveryPointAgainstItsOwnCommand) {
  const std::string dir = folder("checked");
  ASSERT_EQ(
      sweep({"--out", dir, "--c", "0,300000", "--dt", "500", "--end", "2", "--jobs", "2"}).status,
      0);
  ASSERT_EQ(sweep({"collect", dir}).status, 0);
  const std::string goodCsv = readText(dir + "/summary.csv");
  EXPECT_TRUE(StrictJson::valid(readText(dir + "/summary.json")));

  // p002 replaced by a link to p001.
  fs::rename(dir + "/p002", dir + "/kept-p002");
  fs::create_directory_symlink("p001", dir + "/p002");
  ASSERT_EQ(sweep({"collect", dir}).status, 0);
  auto rows = readSummary(dir + "/summary.csv");
  EXPECT_EQ(rows[0].at("status"), "done");
  EXPECT_EQ(rows[1].at("status"), "failed");
  EXPECT_NE(rows[1].at("message").find("symbolic link"), std::string::npos)
      << rows[1].at("message");
  EXPECT_EQ(rows[1].at("rate_arcsec_per_century"), "");
  EXPECT_TRUE(StrictJson::valid(readText(dir + "/summary.json")));
  fs::remove(dir + "/p002");

  // p002 a copy of p001 (its command holds c = 0, the manifest 300000).
  fs::copy(dir + "/p001", dir + "/p002", fs::copy_options::recursive);
  ASSERT_EQ(sweep({"collect", dir}).status, 0);
  rows = readSummary(dir + "/summary.csv");
  EXPECT_EQ(rows[1].at("status"), "failed");
  EXPECT_NE(rows[1].at("message").find("holds c 0 where manifest.csv has 300000"),
            std::string::npos)
      << rows[1].at("message");
  EXPECT_TRUE(StrictJson::valid(readText(dir + "/summary.json")));
  fs::remove_all(dir + "/p002");
  fs::rename(dir + "/kept-p002", dir + "/p002");

  // Manifests no sweep writes.
  const std::string manifest = readText(dir + "/manifest.csv");
  const std::vector<std::string> manifestLines = lines(manifest);
  ASSERT_EQ(manifestLines.size(), 3u);
  const std::string summaryJson = readText(dir + "/summary.json");
  const struct {
    std::string text, says;
  } damaged[] = {
      {manifestLines[0] + "\n" + manifestLines[1] + "\n" + manifestLines[1] + "\n", "listed twice"},
      {manifestLines[0] + "\n" + manifestLines[1] + "\n" +
           std::string(manifestLines[2]).replace(manifestLines[2].find(",300000,"), 8, ",nan,") +
           "\n",
       "is not a finite number"},
  };
  for (const auto& d : damaged) {
    writeText(dir + "/manifest.csv", d.text);
    const CliResult r = sweep({"collect", dir});
    EXPECT_EQ(r.status, 1) << d.says;
    EXPECT_NE(r.err.find(d.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("manifest.csv line 3"), std::string::npos) << r.err;
    EXPECT_EQ(readText(dir + "/summary.json"), summaryJson) << "the summary stays";
  }
  writeText(dir + "/manifest.csv", manifest);

  const CliResult again =
      sweep({"--out", dir, "--c", "0,300000", "--dt", "500", "--end", "2", "--jobs", "2"});
  EXPECT_EQ(again.status, 0) << again.err;
  ASSERT_EQ(sweep({"collect", dir}).status, 0);
  EXPECT_EQ(readText(dir + "/summary.csv"), goodCsv);
  // Its report that cannot reach standard output (a full disk) is a failure.
  const int raw = std::system(
      (std::string(TRAVEK5_CLI) + " sweep collect '" + dir + "' >/dev/full 2>/dev/null").c_str());
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
}

// A definition.txt that is no file, or one that cannot be read, is named as such (not as a
// missing one, nor as a different sweep); the folder is left as it is.
TEST_F(SweepCli, DefinitionFilesThatAreNoFileOrUnreadableAreNamed) {
  const std::string dir = folder("defined");
  const std::vector<std::string> args = {"--out", dir, "--c", "0", "--dt", "500", "--end", "1"};
  ASSERT_EQ(sweep(args).status, 0);
  const std::string definition = dir + "/definition.txt";
  const std::string text = readText(definition);
  fs::remove(definition);
  fs::create_directory(definition);
  CliResult r = sweep(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("definition.txt is not a file"), std::string::npos) << r.err;
  fs::remove(definition);
  writeText(definition, text);
  if (::geteuid() == 0) {
    // Unreadable for the user who runs the sweep: nobody, on a folder given to nobody.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      [[maybe_unused]] int rc = ::lchown(entry.path().c_str(), 65534, 65534);
    [[maybe_unused]] int rc = ::chown(dir.c_str(), 65534, 65534);
    rc = ::chown(work.path().c_str(), 65534, 65534);
    fs::permissions(definition, fs::perms::none);
    std::vector<std::string> asNobody = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                         TRAVEK5_CLI, "sweep"};
    asNobody.insert(asNobody.end(), args.begin(), args.end());
    const std::string command = [&] {
      std::string c = "setpriv";
      for (const std::string& a : asNobody) c += " '" + a + "'";
      return c + " >/dev/null 2>" + (scratch.path() / "nobody-err").string();
    }();
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
    const std::string err = readText(scratch.path() / "nobody-err");
    EXPECT_NE(err.find("cannot read " + definition + " (Permission denied)"), std::string::npos)
        << err;
    fs::permissions(definition, fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_EQ(readText(definition), text);
  EXPECT_EQ(sweep(args).status, 0);
}

// A second sweep on a folder in use is refused at once, naming the process; the first is not
// disturbed and reports no failed point.
TEST_F(SweepCli, ASecondSweepOnAFolderInUseIsRefused) {
  const std::string dir = folder("busy");
  const std::vector<std::string> args = {
      "--out", dir, "--c", "0,300000,100000,200000", "--dt", "100", "--end", "100", "--jobs", "2"};
  std::vector<std::string> firstArgs = args;
  firstArgs.insert(firstArgs.begin(), "sweep");
  CliProcess first(firstArgs, scratch.path());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(dir + "/manifest.csv") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const CliResult second = sweep(args);
  const CliResult firstResult = first.wait();
  EXPECT_EQ(firstResult.status, 0) << firstResult.err;
  EXPECT_EQ(firstResult.err.find(" failed: "), std::string::npos) << firstResult.err;
  EXPECT_EQ(second.status, 1) << second.err;
  EXPECT_NE(second.err.find("in use by pid " + std::to_string(first.pid())), std::string::npos)
      << second.err;
  ASSERT_EQ(sweep({"collect", dir}).status, 0);
  for (const auto& row : readSummary(dir + "/summary.csv")) EXPECT_EQ(row.at("status"), "done");
}

// Points whose records do not pair up (another number of revolutions): the difference's error
// is the two errors in quadrature, and the summary says so.
TEST_F(SweepCli, CollectTakesTheErrorsInQuadratureWhereTheRecordsDoNotPairUp) {
  const std::string dir = folder("unpaired");
  ASSERT_EQ(sweep({"--out", dir, "--c", "300000", "--v", "10", "--phi", "77.4", "--dt", "100",
                   "--end", "15,16", "--jobs", "2"})
                .status,
            0);
  const CliResult collected = sweep({"collect", dir, "--baseline", "end=15"});
  ASSERT_EQ(collected.status, 0) << collected.err;
  const auto rows = readSummary(dir + "/summary.csv");
  ASSERT_EQ(rows.size(), 2u);
  const auto number = [](const std::string& text) { return std::stod(text); };
  const auto& base = rows[0].at("end") == "15" ? rows[0] : rows[1];
  const auto& longer = rows[0].at("end") == "15" ? rows[1] : rows[0];
  EXPECT_EQ(base.at("rate_diff_stderr_method"), "paired");  // the baseline against itself
  EXPECT_EQ(longer.at("rate_diff_stderr_method"), "quadrature");
  EXPECT_EQ(number(longer.at("rate_diff_stderr_arcsec_per_century")),
            std::hypot(number(longer.at("rate_stderr_arcsec_per_century")),
                       number(base.at("rate_stderr_arcsec_per_century"))));
}

}  // namespace
}  // namespace travek5::testing
