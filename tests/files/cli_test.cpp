// SPDX-License-Identifier: GPL-3.0-or-later
// travek5-cli create, show, exec and records, run as a user runs them.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/files_support.h"
#include "platform/numtext.h"
#include "setup/parameters.h"

namespace travek5 {
namespace {

using namespace travek5::testing;

struct Result {
  int status = -1;
  std::string out, err;
};

// Runs the command line tool with the given arguments (no shell quoting needed for them).
Result cli(const std::string& args, const TempFolder& scratch) {
  const fs::path errFile = scratch.path() / "stderr.txt";
  const std::string command =
      std::string(TRAVEK5_CLI) + " " + args + " 2>" + errFile.string() + " </dev/null";
  Result r;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.err = readText(errFile);
  return r;
}

std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string part;
  for (char ch : text) {
    if (ch == sep) {
      parts.push_back(part);
      part.clear();
    } else {
      part += ch;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

class FilesCli : public ::testing::Test {
 protected:
  TempFolder work, scratch;
  std::string dirOption() const { return "--dir " + work.dir(); }
};

TEST_F(FilesCli, CreateWritesThePresetAndShowReadsItBack) {
  const Result created = cli("create --subtest 7 " + dirOption(), scratch);
  ASSERT_EQ(created.status, 0) << created.err;
  const std::string path = work.dir() + "TRAVEK5X.CM7";
  EXPECT_EQ(created.out, path + "\n7,14\n0,0,1000,50,0\n-1,1,0.2056317524914,1,0\n1\n");
  EXPECT_EQ(readText(path), "7,14\r\n0,0,1000,50,0\r\n-1,1,0.2056317524914,1,0\r\n1\r\n");

  const Result shown = cli("show --subtest 7 " + dirOption(), scratch);
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out,
            "test  1\nphi 0\nv  0\nend  1000\nt  50\nc  0\ndisp -1\nsave  1\n"
            "ec  .2056317524914\nspec  0\nstar2  1\n");
}

TEST_F(FilesCli, UsageErrorsAndHelp) {
  for (const std::string& args :
       std::vector<std::string>{"create", "create --subtest 0", "create --subtest 15",
                                "show --subtest 36", "exec --subtest 2.5", "records --subtest -1",
                                "records --subtest 3 --bogus 1", "show --subtest x"}) {
    const Result r = cli(args + " " + dirOption(), scratch);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("Usage: travek5-cli"), std::string::npos) << args;
  }
  for (const std::string& name : std::vector<std::string>{"create", "show", "exec", "records"}) {
    const Result r = cli(name + " --help", scratch);
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.out.rfind("Usage: travek5-cli " + name, 0), 0u) << name;
    EXPECT_NE(r.out.find("--subtest K"), std::string::npos) << name;
  }
}

TEST_F(FilesCli, MissingFilesAreReported) {
  Result r = cli("show --subtest 9 " + dirOption(), scratch);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("TRAVEK5X.CM9"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("53"), std::string::npos) << r.err;
  r = cli("exec --subtest 9 " + dirOption(), scratch);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(work.path() / "TRAVEK5X.DB9"));
  r = cli("records --subtest 9 " + dirOption(), scratch);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(work.path() / "TRAVEK5X.OU9"));
}

TEST_F(FilesCli, ExecRunsToTheEndAndRecordsReadBackExactly) {
  // A short command: Sun and Mercury, 500 s steps, two revolutions.
  writeText(work.path() / "TRAVEK5X.CM7", "7,14\r\n0,0,2,500,0\r\n-1,1,0,1,0\r\n1\r\n");
  const Result run = cli("exec --subtest 7 " + dirOption(), scratch);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("completed 2 of 2 revolutions"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("finished"), std::string::npos);
  const std::vector<uint8_t> records = readBytes(work.path() / "TRAVEK5X.OU7");
  ASSERT_EQ(records.size(), 3u * 188u);
  EXPECT_EQ(fs::file_size(work.path() / "TRAVEK5X.DB7"), 9142u);

  const Result again = cli("exec --subtest 7 " + dirOption(), scratch);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("finished"), std::string::npos);
  EXPECT_EQ(readBytes(work.path() / "TRAVEK5X.OU7"), records);

  const Result csv = cli("records --subtest 7 --csv " + dirOption(), scratch);
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::vector<std::string> lines = split(csv.out, '\n');
  ASSERT_EQ(lines.size(), 4u);
  const std::vector<std::string> header = split(lines[0], ',');
  ASSERT_EQ(header.size(), 27u);
  EXPECT_EQ(lines[0].rfind("record,body,revolutions,steps,tdelta_s,phi_deg,v_kms,c_kms,tsim_s,", 0),
            0u);
  for (size_t r = 0; r < 3; ++r) {
    const std::vector<std::string> f = split(lines[r + 1], ',');
    ASSERT_EQ(f.size(), 27u);
    const size_t at = 188 * r;
    EXPECT_EQ(std::stol(f[0]), static_cast<long>(r + 1));
    EXPECT_EQ(std::stol(f[1]), le16(records, at));
    EXPECT_EQ(std::stol(f[2]), le32(records, at + 10));
    EXPECT_EQ(bitsOf(std::strtod(f[3].c_str(), nullptr)), bitsOf(leDouble(records, at + 2)));
    EXPECT_EQ(std::strtod(f[4].c_str(), nullptr), leSingle(records, at + 22));
    EXPECT_EQ(std::strtod(f[5].c_str(), nullptr), leSingle(records, at + 26));
    EXPECT_EQ(std::stol(f[6]), le16(records, at + 30));
    EXPECT_EQ(std::strtod(f[7].c_str(), nullptr), leSingle(records, at + 32));
    for (size_t k = 0; k < 19; ++k)  // tsim and the eighteen positions
      EXPECT_EQ(bitsOf(std::strtod(f[8 + k].c_str(), nullptr)),
                bitsOf(leDouble(records, at + 36 + 8 * k)))
          << "record " << r + 1 << " field " << header[8 + k];
  }
  EXPECT_EQ(std::stol(split(lines[3], ',')[2]), 2);  // the last record: two revolutions

  const Result table = cli("records --subtest 7 " + dirOption(), scratch);
  ASSERT_EQ(table.status, 0);
  EXPECT_NE(table.out.find("3 records"), std::string::npos) << table.out;
}

TEST_F(FilesCli, DamagedRecordsAreListedAndReported) {
  fs::copy_file(fixture("ou_body99.bin"), work.path() / "TRAVEK5X.OU7");
  const Result r = cli("records --subtest 7 --csv " + dirOption(), scratch);
  EXPECT_EQ(r.status, 1);
  const std::vector<std::string> lines = split(r.out, '\n');
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].rfind("1,99,1,1000,", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("2,1,2,2000,", 0), 0u) << lines[2];
  EXPECT_NE(r.err.find("body number 99"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("12 bytes"), std::string::npos) << r.err;
}

// A record whose position is not a number (no run writes one) is named, with its file, where
// the analysis would otherwise end in a bare overflow.
TEST_F(FilesCli, ANonFiniteRecordIsNamedWithItsFile) {
  writeText(work.path() / "TRAVEK5X.CM7", "7,14\r\n0,0,2,500,0\r\n-1,1,0,1,0\r\n1\r\n");
  ASSERT_EQ(cli("exec --subtest 7 " + dirOption(), scratch).status, 0);
  const fs::path records = work.path() / "TRAVEK5X.OU7";
  const std::vector<uint8_t> good = readBytes(records);
  std::vector<uint8_t> bad = good;
  const double nan = std::nan("");
  std::memcpy(bad.data() + size_t{188} * 2 + 44 + size_t{8} * 3, &nan, 8);  // record 3's body x
  writeBytes(records, bad);
  const Result r = cli("apsides --subtest 7 " + dirOption(), scratch);
  EXPECT_EQ(r.status, 1);
  for (const std::string& part : {std::string("record 3 of "), records.string(),
                                  std::string("body_xt0"), std::string("damaged")})
    EXPECT_NE(r.err.find(part), std::string::npos) << "expected '" << part << "' in " << r.err;
  writeBytes(records, good);
  EXPECT_EQ(cli("apsides --subtest 7 " + dirOption(), scratch).status, 0);
}

TEST_F(FilesCli, ExecRefusesADamagedSnapshot) {
  writeText(work.path() / "TRAVEK5X.CM7", "7,14\r\n0,0,2,500,0\r\n-1,1,0,1,0\r\n1\r\n");
  fs::copy_file(fixture("db_garbage.bin"), work.path() / "TRAVEK5X.DB7");
  const Result r = cli("exec --subtest 7 " + dirOption(), scratch);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("TRAVEK5X.DB7"), std::string::npos) << r.err;
  EXPECT_EQ(readBytes(work.path() / "TRAVEK5X.DB7"), readBytes(fixture("db_garbage.bin")));
}

// Starts exec in the background, waits until the record file has grown past `bytes`, then
// sends `signal` (Ctrl-C's SIGINT unless told); returns the exit status and standard output.
Result interruptedExec(const std::string& dir, size_t bytes, const TempFolder& scratch,
                       int signal = SIGINT) {
  const fs::path outFile = scratch.path() / "exec-out.txt";
  const fs::path records = fs::path(dir) / "TRAVEK5X.OU7";
  Result r;
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = ::open("/dev/null", O_RDWR);
    dup2(out, 1);
    dup2(null, 2);
    dup2(null, 0);
    execl(TRAVEK5_CLI, TRAVEK5_CLI, "exec", "--subtest", "7", "--dir", dir.c_str(), nullptr);
    _exit(127);
  }
  if (pid < 0) return r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int raw = 0;
  bool ended = false;
  for (;;) {
    std::error_code ec;
    const auto size = fs::file_size(records, ec);
    if (!ec && size > bytes) break;
    if (waitpid(pid, &raw, WNOHANG) == pid) {
      ended = true;  // it ended by itself
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!ended) {
    kill(pid, signal);
    waitpid(pid, &raw, 0);
  }
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = readText(outFile);
  return r;
}

TEST_F(FilesCli, CtrlCStopsAnExecutionAndTheNextOneContinues) {
  // An end condition far away: the run goes on until it is stopped.
  writeText(work.path() / "TRAVEK5X.CM7", "7,14\r\n0,0,30000,500,0\r\n997,1,0,1,0\r\n1\r\n");
  const Result first = interruptedExec(work.dir(), 0, scratch);
  ASSERT_EQ(first.status, 0);
  EXPECT_NE(first.out.find("stopped"), std::string::npos) << first.out;
  const std::vector<uint8_t> part1 = readBytes(work.path() / "TRAVEK5X.OU7");
  ASSERT_GT(part1.size(), 0u);
  ASSERT_EQ(part1.size() % 188, 0u);
  const double tcnt1 = leDouble(readBytes(work.path() / "TRAVEK5X.DB7"), 14);

  const Result second = interruptedExec(work.dir(), part1.size(), scratch);
  ASSERT_EQ(second.status, 0);
  const std::vector<uint8_t> part2 = readBytes(work.path() / "TRAVEK5X.OU7");
  ASSERT_GT(part2.size(), part1.size());
  EXPECT_TRUE(std::equal(part1.begin(), part1.end(), part2.begin()));
  // The second execution goes on where the snapshot stood: its first record counts on.
  const size_t last = part1.size() - 188;
  EXPECT_EQ(le32(part2, part1.size() + 10), le32(part2, last + 10) + 1);
  EXPECT_GT(leDouble(part2, part1.size() + 2), leDouble(part2, last + 2));
  EXPECT_GT(leDouble(readBytes(work.path() / "TRAVEK5X.DB7"), 14), tcnt1);
}

// SIGTERM (kill, a scheduler's cancel) and SIGHUP stop an execution as Ctrl-C does: at the end
// of a step, with its stop snapshot, exit 0 and "stopped"; the next execution goes on from that
// step, and the records in the end equal those of a run in one go.
TEST_F(FilesCli, TermAndHangUpStopAnExecutionAsCtrlCDoes) {
  const std::string command = "7,14\r\n0,0,40,500,0\r\n997,1,0,1,0\r\n1\r\n";
  TempFolder oneGo;
  writeText(oneGo.path() / "TRAVEK5X.CM7", command);
  ASSERT_EQ(cli("exec --subtest 7 --dir " + oneGo.dir(), scratch).status, 0);
  const std::vector<uint8_t> expected = readBytes(oneGo.path() / "TRAVEK5X.OU7");

  writeText(work.path() / "TRAVEK5X.CM7", command);
  size_t before = 0;
  for (const int signal : {SIGTERM, SIGHUP}) {
    const Result stopped = interruptedExec(work.dir(), before, scratch, signal);
    ASSERT_EQ(stopped.status, 0) << "signal " << signal;
    EXPECT_NE(stopped.out.find("stopped"), std::string::npos) << stopped.out;
    const std::vector<uint8_t> records = readBytes(work.path() / "TRAVEK5X.OU7");
    ASSERT_GT(records.size(), before);
    // The stop snapshot holds the step of the stop: no record after it, none to write again.
    const double stopStep = leDouble(readBytes(work.path() / "TRAVEK5X.DB7"), 14);
    EXPECT_GE(stopStep, leDouble(records, records.size() - 188 + 2)) << "signal " << signal;
    before = records.size();
  }
  const Result rest = cli("exec --subtest 7 " + dirOption(), scratch);
  ASSERT_EQ(rest.status, 0) << rest.err;
  EXPECT_EQ(readBytes(work.path() / "TRAVEK5X.OU7"), expected);
}

// Output that does not reach standard output (here /dev/full, as on a full disk) makes every
// subcommand fail with exit 1 and a message saying so, never a success; the stored files stay
// whole, and a later execution completes like a run in one go.
TEST_F(FilesCli, OutputThatCannotBeWrittenIsAFailure) {
  writeText(work.path() / "TRAVEK5X.CM7", "7,14\r\n0,0,2,500,0\r\n-1,1,0,1,0\r\n1\r\n");
  ASSERT_EQ(cli("exec --subtest 7 " + dirOption(), scratch).status, 0);
  const std::vector<uint8_t> records = readBytes(work.path() / "TRAVEK5X.OU7");
  const fs::path errFile = scratch.path() / "full-stderr.txt";
  for (const char* args :
       {"show --subtest 7", "show --subtest 7 --units", "records --subtest 7",
        "records --subtest 7 --csv", "apsides --subtest 7", "apsides --subtest 7 --csv",
        "apsides --subtest 7 --json", "exec --subtest 7", "create --subtest 7 --end 2 --dt 500"}) {
    const std::string line = std::string(TRAVEK5_CLI) + " " + args + " " + dirOption() +
                             " >/dev/full 2>" + errFile.string() + " </dev/null";
    const int raw = std::system(line.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << args;
    EXPECT_NE(readText(errFile).find("cannot write to standard output"), std::string::npos)
        << args << ": " << readText(errFile);
  }
  for (const char* args : {"--version", "--help", "run --help"}) {
    const std::string line =
        std::string(TRAVEK5_CLI) + " " + args + " >/dev/full 2>" + errFile.string();
    const int raw = std::system(line.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << args;
  }
  const Result again = cli("exec --subtest 7 " + dirOption(), scratch);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(readBytes(work.path() / "TRAVEK5X.OU7"), records);
}

// A command file edited by hand to a time step no run can use: exec refuses it, naming the file
// and the field, before it writes anything (a run would never end).
TEST_F(FilesCli, ExecRefusesACommandValueNoRunCanUse) {
  const fs::path command = work.path() / "TRAVEK5X.CM7";
  writeText(command, "7,14\r\n0,0,3,-100,0\r\n997,1,0,1,0\r\n1\r\n");
  const Result r = cli("exec --subtest 7 " + dirOption(), scratch);
  EXPECT_EQ(r.status, 1) << r.err;
  for (const std::string& part :
       {std::string("Run-time error 5"), command.string(), std::string("the time step -100 s")})
    EXPECT_NE(r.err.find(part), std::string::npos) << "expected '" << part << "' in: " << r.err;
  EXPECT_EQ(r.out.find("finished"), std::string::npos) << r.out;
  for (const char* name : {"TRAVEK5X.OU7", "TRAVEK5X.DB7", "TRAVEK5X.TX7", "TRAVEK5X.LK7"})
    EXPECT_FALSE(fs::exists(work.path() / name)) << name;
}

// The help texts of run show each option's standard value and unit as SETSTANDARD sets it and
// the parameter menu shows it.
TEST_F(FilesCli, RunHelpShowsTheStandardValuesAndUnitsOfTheParameterTable) {
  const Result help = cli("run --help", scratch);
  ASSERT_EQ(help.status, 0);
  TestProgram program(work.dir());
  SETSTANDARD(program.p);
  int checked = 0;
  for (const RunParameter& row : runParameters()) {
    if (!*row.option || row.menuMember.isText()) continue;
    const std::string head = std::string("\n  --") + row.option + " ";
    const size_t at = help.out.find(head);
    ASSERT_NE(at, std::string::npos) << row.option;
    // The option's entry runs to the next option.
    const size_t next = help.out.find("\n  --", at + 1);
    const std::string entry = help.out.substr(at, next - at);
    if (*row.unit) {
      EXPECT_NE(entry.find(std::string("[") + row.unit + "]"), std::string::npos) << entry;
    }
    if (!row.standardMember) {
      EXPECT_NE(entry.find("required"), std::string::npos) << entry;
      continue;
    }
    const size_t standard = entry.find("standard ");
    ASSERT_NE(standard, std::string::npos) << entry;
    const std::string shown =
        entry.substr(standard + 9, entry.find_first_of(" \n", standard + 9) - standard - 9);
    EXPECT_EQ(shown, valueText(row, row.standardMember.number(program.p))) << row.option;
    ++checked;
  }
  EXPECT_EQ(checked, 13);  // every run option but --test has a standard value
}

TEST_F(FilesCli, CreateTakesEveryRunOptionAndShowAndExecUseThem) {
  const Result created =
      cli("create --subtest 7 --dt 500 --c 300000 --v 10 --phi 77.4 --end 2 "
          "--disp -1 --save 1 " +
              dirOption(),
          scratch);
  ASSERT_EQ(created.status, 0) << created.err;
  EXPECT_EQ(readText(work.path() / "TRAVEK5X.CM7"),
            "7,14\r\n77.4,10,2,500,300000\r\n-1,1,0.2056317524914,1,0\r\n1\r\n");

  // The command view keeps its texts; --units names every field with its unit.
  const Result shown = cli("show --subtest 7 " + dirOption(), scratch);
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out.rfind("test  1\nphi 77.4\nv  10\nend  2\nt  500\nc  300000\n", 0), 0u)
      << shown.out;
  const Result units = cli("show --subtest 7 --units " + dirOption(), scratch);
  ASSERT_EQ(units.status, 0) << units.err;
  const std::vector<std::string> lines = split(units.out, '\n');
  ASSERT_EQ(lines.size(), 14u) << units.out;
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"c", "300000 km/s"},     {"dt", "500 s"},      {"v", "10 km/s"},
      {"phi", "77.4 degrees"},  {"disp", "-1 steps"}, {"save", "1 revolutions"},
      {"end", "2 revolutions"}, {"test", "1"},        {"planet", "1 (Mercury)"},
      {"method", "euler"},      {"gr", "0"},          {"steps", "15201 per"}};
  for (const auto& [name, value] : expected) {
    bool found = false;
    for (const std::string& line : lines) {
      std::istringstream words(line);
      std::string first, second, third;
      words >> first >> second >> third;
      if (first != name) continue;
      found = true;
      const std::string shownValue =
          // NOLINTNEXTLINE(performance-inefficient-string-concatenation): one test value
          value.find(' ') == std::string::npos ? second : second + " " + third;
      EXPECT_EQ(shownValue, value) << line;
    }
    EXPECT_TRUE(found) << name << " in\n" << units.out;
  }

  // exec runs the stored values: the records carry them.
  const Result run = cli("exec --subtest 7 " + dirOption(), scratch);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("completed 2 of 2 revolutions"), std::string::npos) << run.out;
  const std::vector<uint8_t> records = readBytes(work.path() / "TRAVEK5X.OU7");
  ASSERT_EQ(records.size() % 188, 0u);
  ASSERT_GE(records.size(), 188u);
  for (size_t at = 0; at < records.size(); at += 188) {
    EXPECT_EQ(leSingle(records, at + 22), 500.0f);     // tdelta
    EXPECT_EQ(leSingle(records, at + 26), 77.4f);      // phi
    EXPECT_EQ(le16(records, at + 30), 10);             // v
    EXPECT_EQ(leSingle(records, at + 32), 300000.0f);  // c
  }
}

TEST_F(FilesCli, CreateRefusesATestWithoutItsPlanetAndWritesNothing) {
  for (const std::string& args :
       {std::string("--test 1 --planet 0"), std::string("--test 2 --planet 1")}) {
    const Result r = cli("create --subtest 7 " + args + " " + dirOption(), scratch);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("--planet"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(work.path() / "TRAVEK5X.CM7")) << args;
  }
}

// A plain run that stores records in a sub test leaves the command file that the record
// readers need. A run is refused where its records would mix with others: the sub test holds
// records already, or a command of another run.
TEST_F(FilesCli, RunWithRecordsKeepsTheCommandFileOfItsSubTest) {
  const std::string run = "run --test 1 --planet 1 --c 0 --end 2 --disp -1 --save 1 --subtest 7 ";
  const std::string command = "7,14\r\n0,0,2,500,0\r\n-1,1,0.2056317524914,1,0\r\n1\r\n";
  Result r = cli(run + "--dt 500 " + dirOption(), scratch);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readText(work.path() / "TRAVEK5X.CM7"), command);
  const std::vector<uint8_t> records = readBytes(work.path() / "TRAVEK5X.OU7");
  ASSERT_EQ(records.size(), 3u * 188u);

  r = cli("figure --subtest 7 --png " + (work.path() / "f.png").string() + " " + dirOption(),
          scratch);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("figure 7, body 1, "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(" 0 points"), std::string::npos) << r.out;
  r = cli("records --subtest 7 " + dirOption(), scratch);
  EXPECT_EQ(r.status, 0) << r.err;

  // Again: the records are there.
  r = cli(run + "--dt 500 " + dirOption(), scratch);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("TRAVEK5X.OU7"), std::string::npos) << r.err;
  EXPECT_EQ(readBytes(work.path() / "TRAVEK5X.OU7"), records);

  // Without them, another time step is another run than the command file's.
  fs::rename(work.path() / "TRAVEK5X.OU7", work.path() / "first.OU7");
  r = cli(run + "--dt 400 " + dirOption(), scratch);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("TRAVEK5X.CM7"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(work.path() / "TRAVEK5X.OU7"));
  EXPECT_EQ(readText(work.path() / "TRAVEK5X.CM7"), command);
  // The same run again gives the same records.
  r = cli(run + "--dt 500 " + dirOption(), scratch);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readBytes(work.path() / "TRAVEK5X.OU7"), records);
}

}  // namespace
}  // namespace travek5
