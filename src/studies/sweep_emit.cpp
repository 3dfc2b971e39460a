// SPDX-License-Identifier: GPL-3.0-or-later
// travek5-cli sweep --emit slurm and --emit parallel: the points as jobs for a scheduler. Every
// path in them is absolute and in single quotes, so a folder name is never shell syntax.
#include <string>

#include "studies/sweep.h"

namespace travek5::studies::sweep {

namespace {

// The exec of one point as its arguments after the program, with the folder as given.
std::string execArguments(const Sweep& s, const std::string& quotedFolder) {
  return "exec --subtest " + std::to_string(s.subtest) + " --database " +
         std::to_string(s.database) + " --dir " + quotedFolder;
}

}  // namespace

static void slurmScriptWritten(const Sweep& s, const std::string& executable) {
  std::string text =
      "#!/bin/bash\n"
      "# A Slurm job array of a travek5-cli sweep: task k runs point k of manifest.csv in this\n"
      "# folder (travek5-cli exec of the point's own folder, its output appended to the\n"
      "# folder's exec.log). Submit it with 'sbatch sweep.sbatch' (options such as --time or\n"
      "# --partition may be added to the sbatch command). A task is asked to stop two minutes\n"
      "# before its time limit and at scancel, and stops at the end of a step; submitting the\n"
      "# script again resumes the points that are not done and returns at once for the others.\n"
      "# When done: travek5-cli sweep collect on this folder.\n"
      "#SBATCH --job-name=travek5-sweep\n"
      "#SBATCH --array=1-" +
      std::to_string(s.points.size()) +
      "\n"
      "#SBATCH --ntasks=1\n"
      "#SBATCH --cpus-per-task=1\n"
      "#SBATCH --signal=B:INT@120\n"
      "#SBATCH --output=/dev/null\n"
      "set -u\n"
      "program=" +
      shellQuoted(executable) + "\nfolders=(\n";
  for (const Point& point : s.points) text += "  " + shellQuoted(s.folder(point) + "/") + "\n";
  text +=
      ")\n"
      "folder=${folders[$((SLURM_ARRAY_TASK_ID - 1))]}\n"
      "exec \"$program\" " +
      execArguments(s, "\"$folder\"") + " >>\"${folder}exec.log\" 2>&1\n";
  replaceFile(s.dir + "/sweep.sbatch", text, true);
}

static void parallelJobsWritten(const Sweep& s, const std::string& executable) {
  std::string text;
  const std::string program = shellQuoted(executable);
  for (const Point& point : s.points) {
    const std::string folder = s.folder(point) + "/";
    text += program + " " + execArguments(s, shellQuoted(folder)) + " >>" +
            shellQuoted(folder + "exec.log") + " 2>&1\n";
  }
  replaceFile(s.dir + "/jobs.txt", text);
}

Result<Done> writeSlurmScript(const Sweep& s, const std::string& executable) {
  return attempt([&] { slurmScriptWritten(s, executable); });
}

Result<Done> writeParallelJobs(const Sweep& s, const std::string& executable) {
  return attempt([&] { parallelJobsWritten(s, executable); });
}

}  // namespace travek5::studies::sweep
