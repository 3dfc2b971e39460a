// SPDX-License-Identifier: GPL-3.0-or-later
// The entry points of the studies layer report through one result type: a refused value, list
// or file as Refused with the message that names it, a file that cannot be read as Failed; and
// the point states by name, as the summary and the progress lines write them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/errors.h"
#include "platform/result.h"
#include "studies/sweep.h"
#include "support/temp_folder.h"

namespace travek5 {
namespace {

using studies::sweep::PointState;

// Pins how errors reach a caller as a Result instead of an exception. attempt() runs a callable
// and turns what it throws into a failure: an InputError into Refused, a numbered run-time error
// or another standard exception into Failed. The sweep functions readManifest and planSweep return
// the same type, so their tests check the kind or the text of the failure in the same way.
TEST(Attempt, EachKindOfExceptionBecomesItsFailure) {
  const Result<int> value = attempt([] { return 7; });
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value.value(), 7);
  // A callable that returns nothing still gives a Result, of type Result<Done>, so success can be
  // tested without a value.
  EXPECT_TRUE(attempt([] {}).ok());

  // The return type has to be spelled out: a lambda that only throws is deduced as void, and
  // attempt() would then not give a Result<int>.
  const Result<int> refused = attempt([]() -> int { throw InputError("option --c: 'x'"); });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().kind, FailureKind::Refused);
  EXPECT_EQ(refused.message(), "option --c: 'x'");

  const Result<Done> numbered = attempt([] { raiseError(errPermissionDenied, "sweep.lock"); });
  ASSERT_FALSE(numbered.ok());
  EXPECT_EQ(numbered.failure().kind, FailureKind::Failed);
  EXPECT_EQ(numbered.failure().number, errPermissionDenied);
  EXPECT_EQ(numbered.message(),
            runtimeErrorMessage(RuntimeError(errPermissionDenied, "sweep.lock")));

  const Result<int> other = attempt([]() -> int { throw std::runtime_error("cannot write x"); });
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.failure().kind, FailureKind::Failed);
  // Number 0 marks a failure that carries no run-time error number, unlike the one above.
  EXPECT_EQ(other.failure().number, 0);
  EXPECT_EQ(other.message(), "cannot write x");
}

TEST(StudyEntry, AManifestThatIsMissingOrDamagedIsAFailureNamingTheFile) {
  testing::TempFolder folder;
  // The folder is not created yet, so the first read meets a missing file. The name is appended
  // directly, which relies on dir() ending in a separator.
  const std::string dir = folder.dir() + "sweep";
  const Result<studies::sweep::Sweep> missing = studies::sweep::readManifest(dir);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.failure().kind, FailureKind::Failed);
  EXPECT_NE(missing.message().find(dir + "/manifest.csv"), std::string::npos) << missing.message();

  std::filesystem::create_directories(dir);
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // readManifest opens the file.
  std::ofstream(dir + "/manifest.csv") << "not,a,manifest\n";
  const Result<studies::sweep::Sweep> damaged = studies::sweep::readManifest(dir);
  ASSERT_FALSE(damaged.ok());
  EXPECT_NE(damaged.message().find("is not a sweep manifest"), std::string::npos)
      << damaged.message();
}

TEST(StudyEntry, AValueAPointCannotTakeIsRefused) {
  studies::RunOptionValues warnings;
  studies::sweep::SweepRequest request;
  request.dir = "/nonexistent";
  request.zip = "c";  // one option cannot be zipped
  const Result<studies::sweep::SweepPlan> plan = studies::sweep::planSweep(request, warnings);
  ASSERT_FALSE(plan.ok());
  // Refused, with the option in the message, shows that the zip list was rejected and not the
  // folder that does not exist.
  EXPECT_EQ(plan.failure().kind, FailureKind::Refused);
  EXPECT_NE(plan.message().find("--zip c"), std::string::npos) << plan.message();
}

TEST(StudyEntry, PointStatesHaveTheWordsOfTheSummary) {
  const std::pair<PointState, const char*> names[] = {
      {PointState::Done, "done"},       {PointState::Running, "running"},
      {PointState::Stopped, "stopped"}, {PointState::Pending, "pending"},
      {PointState::Killed, "killed"},   {PointState::Failed, "failed"}};
  for (const auto& [state, name] : names) EXPECT_STREQ(studies::sweep::stateName(state), name);
}

}  // namespace
}  // namespace travek5
