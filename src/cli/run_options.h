// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run options of travek5-cli read from the command line, their warnings and their help
// lines; the checked values themselves are studies/run_values.h.
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "setup/parameters.h"
#include "studies/run_values.h"

namespace travek5::cli {

using studies::applyRunOptions;
using studies::checkRunOption;
using studies::checkSpeedOfGravity;
using studies::createStoredCommand;
using studies::runOptionNames;
using studies::RunOptionUse;
using studies::RunOptionValue;
using studies::RunOptionValues;

// Reads and checks every run option given; throws UsageError at the first unusable one.
RunOptionValues readRunOptions(const Options& options, RunOptionUse use);

// Prints the warnings on standard error, one line each, naming the subcommand; those about the
// records only when `recordsWritten`.
void printWarnings(const char* subcommand, const RunOptionValues& values, bool recordsWritten);

// The help lines of the run options `use` takes, generated from the parameter table: each
// option with its value, meaning, unit and (for `run`) standard value.
std::string runOptionsHelp(RunOptionUse use);

}  // namespace travek5::cli
