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
    const std::string alone = (work.path() / (std::string("alone-") + run.c)).string();
    // The same values as the sweep's point: the preset of sub test 7 (a record and a display
    // refresh at every aphelion) with the sweep's options.
    const CliResult made =
        cli({"run", "--test", "1", "--planet", "1", "--c", run.c, "--dt", "100", "--v", "10",
             "--phi", "77.4", "--end", "4", "--save", "1", "--disp", "-1", "--subtest", "7",
             "--dir", alone},
            work.path());
    ASSERT_EQ(made.status, 0) << made.err;
    const fs::path point = fs::path(sweepDir) / run.point;
    for (const char* file : {"TRAVEK5X.OU7", "TRAVEK5X.TX7"}) {
      const std::vector<uint8_t> fromSweep = readBytes(point / file);
      const std::vector<uint8_t> byItself = readBytes(fs::path(alone) / file);
      EXPECT_FALSE(fromSweep.empty()) << file;
      EXPECT_TRUE(fromSweep == byItself)
          << file << " of point " << run.point << " (" << fromSweep.size()
          << " bytes) differs from the same run made by itself (" << byItself.size() << " bytes)";
    }
  }
}

}  // namespace
}  // namespace travek5::testing
