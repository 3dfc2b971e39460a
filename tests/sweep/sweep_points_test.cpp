// Two points of a sweep are the same runs as the same two experiments made one by one: their
// revolution records and text logs agree byte for byte.
#include <gtest/gtest.h>

#include "sweep/sweep_support.h"

namespace travek5::testing {
namespace {

TEST(SweepPoints, EqualTheSameRunsMadeOneByOne) {
  TempFolder work;
  const std::string sweepDir = (work.path() / "sweep").string();
  // Mercury drifting at 10 km/s along its perihelion, instantaneous and finite c.
  const CliResult swept =
      cli({"sweep", "--out", sweepDir, "--test", "1", "--planet", "1", "--c", "0,300000", "--dt",
           "100", "--v", "10", "--phi", "77.4", "--end", "4", "--jobs", "2"},
          work.path());
  ASSERT_EQ(swept.status, 0) << swept.err;

  const struct {
    const char* c;
    const char* point;
  } runs[] = {{"0", "p001"}, {"300000", "p002"}};
  for (const auto& run : runs) {
    SCOPED_TRACE(std::string("c = ") + run.c);
    const std::vector<std::string> options = {"--c", run.c,   "--dt", "100",   "--v",
                                              "10",  "--phi", "77.4", "--end", "4"};
    // The same experiment by itself, as a stored command (create with the sweep's options on
    // the preset of sub test 7, then exec) and as a plain run with the preset's other values
    // (test 1 with Mercury, a record and a display refresh at every aphelion).
    const std::string stored = (work.path() / (std::string("stored-") + run.c)).string();
    std::vector<std::string> create = {"create", "--subtest", "7", "--dir", stored};
    create.insert(create.end(), options.begin(), options.end());
    const CliResult created = cli(create, work.path());
    ASSERT_EQ(created.status, 0) << created.err;
    const CliResult executed = cli({"exec", "--subtest", "7", "--dir", stored}, work.path());
    ASSERT_EQ(executed.status, 0) << executed.err;

    const std::string plain = (work.path() / (std::string("run-") + run.c)).string();
    std::vector<std::string> runArgs = {"run",    "--test", "1",      "--planet", "1",
                                        "--save", "1",      "--disp", "-1",       "--subtest",
                                        "7",      "--dir",  plain};
    runArgs.insert(runArgs.end(), options.begin(), options.end());
    const CliResult made = cli(runArgs, work.path());
    ASSERT_EQ(made.status, 0) << made.err;

    const fs::path point = fs::path(sweepDir) / run.point;
    for (const std::string& alone : {stored, plain}) {
      for (const char* file : {"TRAVEK5X.OU7", "TRAVEK5X.TX7"}) {
        const std::vector<uint8_t> fromSweep = readBytes(point / file);
        const std::vector<uint8_t> byItself = readBytes(fs::path(alone) / file);
        EXPECT_FALSE(fromSweep.empty()) << file;
        EXPECT_TRUE(fromSweep == byItself)
            << file << " of point " << run.point << " (" << fromSweep.size()
            << " bytes) differs from the same experiment made by itself in " << alone << " ("
            << byItself.size() << " bytes)";
      }
    }
  }
}

}  // namespace
}  // namespace travek5::testing
