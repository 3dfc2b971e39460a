// SPDX-License-Identifier: GPL-3.0-or-later
// travek5-cli apsides as a user calls it: the CSV header with units and one line per record,
// the JSON object with the run's parameters and the summary, and the usage errors.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "sim/run_support.h"

namespace travek5 {
namespace {

using testing::copyShippedEphemeris;
using testing::TempFolder;

struct Outcome {
  int status = -1;
  std::string out;
};

// Runs travek5-cli with `args` (no characters the shell would interpret), standard output
// caught, standard error to the test's log.
Outcome cli(const std::string& args) {
  Outcome o;
  FILE* pipe = popen((std::string(TRAVEK5_CLI) + " " + args).c_str(), "r");
  if (!pipe) return o;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) o.out.append(buffer, n);
  const int status = pclose(pipe);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

size_t lineCount(const std::string& text) {
  size_t n = 0;
  for (char ch : text) n += ch == '\n';
  return n;
}

class ApsidesCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(copyShippedEphemeris(folder));
    const Outcome run =
        cli("run --test 1 --planet 1 --c 0 --dt 100 --end 3 --save 1 --disp 0 "
            "--subtest 4 --dir " +
            folder.dir() + " 2>/dev/null");
    ASSERT_EQ(run.status, 0);
  }
  TempFolder folder;
};

TEST_F(ApsidesCommand, WritesCsvWithUnitsInTheHeader) {
  const Outcome o = cli("apsides --subtest 4 --csv --dir " + folder.dir());
  ASSERT_EQ(o.status, 0);
  const std::string header = o.out.substr(0, o.out.find('\n'));
  for (const char* column :
       {"body,record,run,revolution,steps,time_s,time_years,aphelion_time_s,date,aphelion_km,",
        ",apsidal_angle_deg,turn_arcsec,rate_arcsec_per_century,",
        ",lsq_rate_arcsec_per_century,lsq_rate_stderr_arcsec_per_century,varpi_deg,",
        ",varpi_lsq_rate_stderr_arcsec_per_century"})
    EXPECT_NE(header.find(column), std::string::npos) << column << " in " << header;
  // The old program's origin-node angle, appended after the columns it had before.
  const std::string originNode =
      ",varpi_lsq_rate_stderr_arcsec_per_century,origin_node_apsidal_angle_deg,"
      "origin_node_turn_arcsec,origin_node_rate_arcsec_per_century,"
      "origin_node_lsq_rate_arcsec_per_century,origin_node_lsq_rate_stderr_arcsec_per_century";
  EXPECT_NE(header.find(originNode), std::string::npos) << header;
  EXPECT_EQ(header.substr(header.rfind(',') + 1), "origin_node_lsq_rate_stderr_arcsec_per_century");
  EXPECT_EQ(lineCount(o.out), 1u + 4u);                             // revolutions 0 to 3
  EXPECT_NE(o.out.find("\n1,4,1,3,"), std::string::npos) << o.out;  // body 1, record 4, run 1
}

TEST_F(ApsidesCommand, WritesOneJsonObjectWithParametersAndSummary) {
  const Outcome o = cli("apsides --subtest 4 --json --dir " + folder.dir());
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.out.front(), '{');
  EXPECT_EQ(lineCount(o.out), 1u);
  // run keeps its parameters as the sub test's command, so they come from there.
  for (const char* key :
       {"\"parameters\":{\"source\":\"command\",\"test\":1,\"planet\":1,\"c\":0,\"dt\":100,",
        "\"end\":3,\"save\":1,\"disp\":0}", "\"revolutions\":3,", "\"rate_arcsec_per_century\":",
        "\"rate_stderr_arcsec_per_century\":", "\"varpi_rate_arcsec_per_century\":",
        "\"varpi_rate_stderr_arcsec_per_century\":", "\"rows\":[{\"record\":1,",
        // What the headline angle and its error are.
        "\"angle\":\"sun_frame_node\",\"definition\":\"apsidal angle: ",
        "\"rate_stderr_method\":\"batch_means\"", "\"rate_stderr_ols_arcsec_per_century\":",
        "\"varpi_rate_stderr_ols_arcsec_per_century\":", "\"origin_node_rate_arcsec_per_century\":",
        // 4 records: too few for an honest error, which is null.
        "\"rate_stderr_arcsec_per_century\":null,", "\"short_run\":true,"})
    EXPECT_NE(o.out.find(key), std::string::npos) << key << " in " << o.out;
}

// A run too short for an honest error says so on standard error.
TEST_F(ApsidesCommand, WarnsOfAShortRun) {
  const Outcome o = cli("apsides --subtest 4 --dir " + folder.dir() + " 2>&1 >/dev/null");
  ASSERT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("warning: the last run spans"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("(short_run)"), std::string::npos) << o.out;
}

TEST_F(ApsidesCommand, ReportsUsageErrorsAndMissingRecords) {
  EXPECT_EQ(cli("apsides --subtest 4 --csv --json --dir " + folder.dir() + " 2>/dev/null").status,
            2);
  EXPECT_EQ(cli("apsides --dir " + folder.dir() + " 2>/dev/null").status, 2);
  EXPECT_EQ(cli("apsides --subtest 4 --body 11 --dir " + folder.dir() + " 2>/dev/null").status, 2);
  EXPECT_EQ(cli("apsides --subtest 5 --dir " + folder.dir() + " 2>/dev/null").status, 1);
  EXPECT_EQ(cli("apsides --subtest 4 --body 2 --dir " + folder.dir() + " 2>/dev/null").status, 1);
  const Outcome help = cli("apsides --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("varpi"), std::string::npos);
}

}  // namespace
}  // namespace travek5
