// SPDX-License-Identifier: GPL-3.0-or-later
// The compiled part of the Python module travek5 (imported as travek5._travek5): an experiment
// is a sub test's stored command, made and executed through the same procedures as travek5-cli
// create and exec; its records, apsides and state come out as numpy arrays, which the
// pure-Python part (python/travek5/) turns into pandas tables.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "figures/apsides.h"
#include "figures/apsides_columns.h"
#include "files/files.h"
#include "files/layout.h"
#include "platform/errors.h"
#include "platform/interrupt.h"
#include "platform/numtext.h"
#include "platform/toolkit.h"
#include "setup/parameters.h"
#include "setup/setup.h"
#include "state/ranges.h"
#include "state/units.h"
#include "ui/headless.h"
#include "ui/ui.h"

#ifndef TRAVEK5_VERSION
#define TRAVEK5_VERSION "unknown"
#endif

namespace py = pybind11;

namespace travek5::python {

namespace {

// travek5.RunError: a run-time error of the program, with its number and message.
PyObject* runErrorType = nullptr;

[[noreturn]] void raiseRunError(int number, const std::string& message) {
  py::object error = py::reinterpret_borrow<py::object>(runErrorType)(message);
  error.attr("number") = number;
  error.attr("message") = message;
  PyErr_SetObject(runErrorType, error.ptr());
  throw py::error_already_set();
}

double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The Python name of a run option: its travek5-cli name with '_' for '-'.
std::string keywordOf(const RunParameter& row) {
  std::string name = row.option;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

// The last step of a run limited to `seconds` of simulated time: the first step whose time
// (steps times the time step, as the run forms it) is at or past the limit.
double firstStepAtTime(double seconds, double dt) {
  double n = std::ceil(seconds / dt);
  if (n >= 9007199254740992.0) return n;  // 2^53: beyond whole steps a double holds
  while (n > 0 && (n - 1) * dt >= seconds) n -= 1;
  while (n * dt < seconds) n += 1;
  return n;
}

// The toolkit of the Python module: no prompts, messages kept for the exception, and at each
// yield the stop requests (Ctrl-C, an exception of the progress callback) turned into
// the display form's Stop request, and the progress callback called at most every `interval`
// seconds with the interpreter's lock held. Between yields the run holds no lock of Python's.
class PythonToolkit : public Toolkit {
 public:
  void yield() override {
    if (!program) return;
    Program& p = *program;
    if (!stopRequested && interruptRequested()) stopRequested = true;
    if (progress && !progress.is_none() && !callbackError && !stopRequested) callProgress(p);
    if (stopRequested && !stopSent) {
      // As the display form's Stop button: the run leaves its loop at the end of the next step.
      p.FormDisplay.Tstop.setText("1");
      stopSent = true;
    }
  }
  std::string inputBox(const std::string&) override { return std::string(); }
  void message(const std::string& text) override { messages.push_back(text); }
  void endProgram() override {}
  double secondsSinceMidnight() override { return localSecondsSinceMidnight(); }

  Program* program = nullptr;
  std::vector<std::string> messages;
  py::object progress;  // None or the callable
  double interval = 0.5;
  bool stopRequested = false;
  bool stopSent = false;
  std::optional<py::error_already_set> callbackError;

 private:
  void callProgress(Program& p) {
    const double now = steadySeconds();
    if (lastCall_ >= 0 && now - lastCall_ < interval) return;
    const double rate = lastCall_ >= 0 && now > lastCall_
                            ? (p.tcnt - lastSteps_) / (now - lastCall_)
                            : std::nan("");
    lastCall_ = now;
    lastSteps_ = p.tcnt;
    py::gil_scoped_acquire held;
    try {
      py::dict info;
      info["revolutions"] = p.endc[1];
      info["end"] = static_cast<int>(p.endmax);
      info["years"] = p.tsim / kSecondsPerJulianYear;
      info["steps"] = p.tcnt;
      info["steps_per_second"] = rate;
      progress(info);
    } catch (py::error_already_set& error) {
      // Raised again once the run has stopped and stored its state.
      callbackError.emplace(std::move(error));
      stopRequested = true;
    }
  }
  double lastCall_ = -1;
  double lastSteps_ = 0;
};

// A program of its own with its toolkit, started as travek5-cli starts one.
struct Session {
  PythonToolkit toolkit;
  std::unique_ptr<Program> program;
  HeadlessStart start;
  Session(long database, const std::string& folder) : program(std::make_unique<Program>(toolkit)) {
    toolkit.program = program.get();
    start = startHeadless(*program, database, folder);
  }
};

// The sub tests this process is running or writing the command of, by lock file. The sub
// test's lock is the process's (a run takes it again where it writes its command), so it does
// not keep two threads of one interpreter apart: this does.
class InProcessClaim {
 public:
  explicit InProcessClaim(const std::string& lockPath) : path_(lockPath) {
    std::lock_guard<std::mutex> guard(mutex());
    if (!claimed().insert(path_).second)
      raiseRunError(errPermissionDenied,
                    "sub test in use by another thread of this process "
                    "(lock file " +
                        path_ + ")");
  }
  ~InProcessClaim() {
    std::lock_guard<std::mutex> guard(mutex());
    claimed().erase(path_);
  }
  InProcessClaim(const InProcessClaim&) = delete;
  InProcessClaim& operator=(const InProcessClaim&) = delete;

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::set<std::string>& claimed() {
    static std::set<std::string> paths;
    return paths;
  }
  std::string path_;
};

// Python's own Ctrl-C handler is replaced by the run's while the run lasts, and put back however
// the run ends.
struct InterruptScope {
  explicit InterruptScope(bool on) : active(on) {
    if (!active) return;
    clearInterrupt();
    installInterruptHandler(SecondInterrupt::Ignore);
  }
  ~InterruptScope() {
    if (!active) return;
    restoreInterruptHandler();
    clearInterrupt();
  }
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;
  const bool active;
};

bool isMainThread() {
  const py::module_ threading = py::module_::import("threading");
  return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

// Positions, velocities and masses of the bodies 0 to p.nstars (the index of the last body).
py::dict stateOf(const Program& p) {
  const size_t n = static_cast<size_t>(p.nstars) + 1;
  py::array_t<double> positions({n, size_t{3}}), previous({n, size_t{3}}),
      velocities({n, size_t{3}});
  py::array_t<double> gm(n), masses(n);
  auto x = positions.mutable_unchecked<2>();
  auto x1 = previous.mutable_unchecked<2>();
  auto vel = velocities.mutable_unchecked<2>();
  auto g = gm.mutable_unchecked<1>();
  auto m = masses.mutable_unchecked<1>();
  for (size_t i = 0; i < n; ++i) {
    const double now[3] = {p.xt0[i], p.yt0[i], p.zt0[i]};
    const double before[3] = {p.xt1[i], p.yt1[i], p.zt1[i]};
    const double twoBefore[3] = {p.xt2[i], p.yt2[i], p.zt2[i]};
    for (int a = 0; a < 3; ++a) {
      x(i, a) = now[a];
      x1(i, a) = before[a];
      vel(i, a) = (now[a] - twoBefore[a]) / (2 * p.tdelta);
    }
    g(i) = p.gm[i];
    m(i) = p.gm[i] / kGravitationalConstant;
  }
  py::dict out;
  out["positions"] = positions;
  out["previous_positions"] = previous;
  out["velocities"] = velocities;
  out["gm"] = gm;
  out["masses"] = masses;
  out["steps"] = p.tcnt;
  out["time"] = p.tcnt * p.tdelta;  // as the run forms tsim
  out["dt"] = p.tdelta;
  out["revolutions"] = p.endc[1];
  return out;
}

// The stored command of a sub test: made from its preset and the run options, written by
// create(), executed (and resumed) by run().
class Experiment {
 public:
  Experiment(long subtest, const std::string& folder, long database, const py::dict& options)
      : subtest_(subtest), database_(database), folder_(folder) {
    if (subtest < kFirstPreset || subtest > kLastPreset)
      throw py::value_error("subtest: " + std::to_string(subtest) +
                            ": presets exist for sub tests " +
                            rangeText(kFirstPreset, kLastPreset));
    if (database != 0 && database != 1)
      throw py::value_error("database: " + std::to_string(database) + ": give 0 or 1");
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    for (const auto& [key, item] : options) {
      const std::string name = py::cast<std::string>(key);
      const RunParameter* row = nullptr;
      for (const RunParameter& r : runParameters())
        if (storedCommandOption(r) && keywordOf(r) == name) row = &r;
      if (!row)
        throw py::type_error("Experiment() got an unexpected keyword argument '" + name + "'");
      values_.push_back({row, checked(*row, py::reinterpret_borrow<py::object>(item))});
    }
    // The command as create would write it: the test and planet must be able to start.
    composed_ = std::make_unique<Session>(database_, folder_);
    std::string why;
    if (composeStoredCommand(composed(), subtest_, values_, why) != ComposedCommand::Composed)
      throw py::value_error(why);
    stepsPerRevolution_ = storedStepsPerRevolution(composed());
  }

  // Steps per revolution of body 1 of the composed command: its period over dt (0 when the
  // number has no meaning).
  double stepsPerRevolution() const { return stepsPerRevolution_; }

  // Every run option of the stored command, in the order of the parameter table.
  py::dict command() const {
    py::dict out;
    for (const RunParameter& row : runParameters()) {
      if (!storedCommandOption(row)) continue;
      out[py::str(keywordOf(row))] =
          row.commandField ? composed().cmd.*row.commandField : composed().star2;
    }
    return out;
  }

  py::list warnings() const { return py::cast(warnings_); }

  py::dict paths() const {
    const Program& p = composed();
    py::dict out;
    out["folder"] = p.dirname;
    out["command"] = trimmedPath(p.cmpath);
    out["records"] = trimmedPath(p.oupath);
    out["database"] = trimmedPath(p.dbpath);
    out["log"] = trimmedPath(p.txpath);
    out["lock"] = p.lockpath;
    return out;
  }

  // Writes the sub test's command file, replacing one that is there (travek5-cli create).
  void create() {
    const InProcessClaim claim(composed().lockpath);
    Session session(database_, folder_);
    std::string why;
    CreatedCommand created;
    {
      py::gil_scoped_release released;
      created = createStoredCommand(*session.program, subtest_, values_, why);
    }
    if (created == CreatedCommand::NotWritten) raiseRunError(session.program->fileerr, why);
    if (created != CreatedCommand::Written) throw py::value_error(why);
  }

  // Command execution (travek5-cli exec): writes the command file first when there is none;
  // refuses a command file that describes another run.
  py::dict run(std::optional<double> steps, std::optional<double> revolutions,
               std::optional<double> years, py::object progress, double interval) {
    if (!std::filesystem::exists(trimmedPath(composed().cmpath))) create();
    const InProcessClaim claim(composed().lockpath);
    auto session = std::make_unique<Session>(database_, folder_);
    Program& p = *session->program;
    PythonToolkit& tk = session->toolkit;
    const int fileerr = chooseCommandExecution(p, subtest_);
    const std::string cmpath = trimmedPath(p.cmpath);
    if (fileerr > 0)
      raiseRunError(fileerr, "cannot read the command file " + cmpath + " of sub test " +
                                 std::to_string(subtest_) + " (Run-time error " +
                                 std::to_string(fileerr) + ": " + errorText(fileerr) + ")");
    if (!sameCommand(p.cmd, p.star2, composed().cmd, composed().star2))
      throw py::value_error("sub test " + std::to_string(subtest_) + " holds a stored command (" +
                            cmpath +
                            ") that describes another run; create() replaces it, or choose "
                            "another sub test or folder");
    // The limits end the run exactly: at the end of the step, at the revolution's record.
    std::optional<double> lastStep;
    if (steps) lastStep = std::ceil(*steps);
    if (years && p.cmd.tdelta > 0) {
      const double atTime = firstStepAtTime(*years * kSecondsPerJulianYear, p.cmd.tdelta);
      if (!lastStep || atTime < *lastStep) lastStep = atTime;
    }
    p.stopAtStep = lastStep ? *lastStep : -1;
    p.stopAtRevolutions = revolutions ? std::ceil(*revolutions) : -1;
    tk.progress = std::move(progress);
    tk.interval = interval;
    // Ctrl-C stops at the end of a step, as in travek5-cli; only the main thread receives it.
    bool interrupted = false;
    {
      const InterruptScope scope(isMainThread());
      py::gil_scoped_release released;
      ControlCommandStartClick(p);
      interrupted = scope.active && interruptRequested();
    }
    tk.progress = py::none();
    last_ = std::move(session);
    if (tk.callbackError) {
      py::error_already_set error = std::move(*tk.callbackError);
      tk.callbackError.reset();
      throw error;
    }
    if (p.runErrorNumber != 0) raiseRunError(p.runErrorNumber, p.runErrorMessage);
    if (interrupted) {
      PyErr_SetNone(PyExc_KeyboardInterrupt);
      throw py::error_already_set();
    }
    py::dict out;
    out["finished"] = p.endmax >= 0 && p.endc[1] >= static_cast<double>(p.endmax);
    out["revolutions"] = p.endc[1];
    out["steps"] = p.tcnt;
    out["years"] = p.tcnt * p.tdelta / kSecondsPerJulianYear;
    return out;
  }

  // The revolution records as travek5-cli records reads them: the record numbers and one row
  // per record with every field of the record field table.
  py::dict records() const {
    Session session(database_, folder_);
    Program& p = *session.program;
    p.subtest = static_cast<Integer>(subtest_);
    FILENAMES(p);
    const RecordListing listing = readRecordListing(p);
    const std::string path = trimmedPath(p.oupath);
    if (listing.missing)
      raiseRunError(errFileNotFound, "sub test " + std::to_string(subtest_) +
                                         " has no revolution record file " + path);
    if (listing.error > 0)
      raiseRunError(listing.error, "cannot read " + path + " (Run-time error " +
                                       std::to_string(listing.error) + ": " +
                                       errorText(listing.error) + ")");
    const size_t n = listing.records.size();
    const size_t fields = std::size(kRecordFields);
    py::array_t<double> values({n, fields});
    auto v = values.mutable_unchecked<2>();
    for (size_t k = 0; k < n; ++k)
      for (size_t f = 0; f < fields; ++f) v(k, f) = kRecordFields[f].get(listing.records[k]);
    py::dict out;
    out["record"] = py::array_t<double>(n, listing.recordNumbers.data());
    out["values"] = values;
    out["damaged"] = listing.damaged;
    out["trailing_bytes"] = listing.trailingBytes;
    out["path"] = path;
    return out;
  }

  // The apsides of one body (travek5-cli apsides): the columns of the apsides table, the
  // summary fields and the run parameters.
  py::dict apsides(int body) const {
    if (body < kFirstBody + 1 || body > kLastBody)
      throw py::value_error("body: " + std::to_string(body) + ": give a body from " +
                            rangeText(kFirstBody + 1, kLastBody));
    Session session(database_, folder_);
    Program& p = *session.program;
    p.subtest = static_cast<Integer>(subtest_);
    FILENAMES(p);
    Result<ApsidesLoad> loaded = loadApsides(p, body);
    // A damaged record that ended the analysis is an error, as for travek5-cli apsides.
    if (loaded && !loaded.value().problem.empty())
      raiseRunError(p.fileerr > 0 ? static_cast<int>(p.fileerr) : static_cast<int>(errTypeMismatch),
                    "sub test " + std::to_string(subtest_) + ": " + loaded.value().problem);
    if (!loaded) {
      // The file error the reading met, or "file not found" for records of no use at all.
      const int number = loaded.failure().number > 0 ? loaded.failure().number
                         : p.fileerr > 0             ? static_cast<int>(p.fileerr)
                                                     : static_cast<int>(errFileNotFound);
      raiseRunError(number, "sub test " + std::to_string(subtest_) + ": " + loaded.message());
    }
    const ApsidesTable& table = loaded.value().table;
    const ApsidesRunParameters& run = loaded.value().parameters;
    py::dict columns;
    for (const ApsidesColumn& c : apsidesColumns()) {
      if (!c.value) {
        std::vector<std::string> dates;
        for (const ApsidesRow& r : table.rows) dates.push_back(apsidesDateText(r));
        columns[c.name] = dates;
        continue;
      }
      py::array_t<double> column(table.rows.size());
      auto v = column.mutable_unchecked<1>();
      for (size_t k = 0; k < table.rows.size(); ++k) v(k) = c.value(table.rows[k]);
      columns[c.name] = column;
    }
    py::dict summary;
    for (const SummaryField& field : apsidesSummaryFields(table)) {
      if (field.kind == SummaryField::Kind::text)
        summary[field.name] = std::string(field.text);
      else if (field.kind == SummaryField::Kind::flag)
        summary[field.name] = field.value != 0;
      else if (field.kind == SummaryField::Kind::count)
        summary[field.name] = static_cast<long long>(field.value);
      else
        summary[field.name] = field.value;
    }
    py::dict parameters;
    parameters["source"] = run.source;
    parameters["note"] = run.note;
    const std::pair<const char*, double> known[] = {{"test", run.test}, {"planet", run.planet},
                                                    {"c", run.c},       {"dt", run.dt},
                                                    {"v", run.v},       {"phi", run.phi}};
    for (const auto& [name, value] : known) parameters[name] = value;
    const std::pair<const char*, double> commandOnly[] = {
        {"ecc", run.ecc}, {"end", run.end}, {"save", run.save}, {"disp", run.disp}};
    for (const auto& [name, value] : commandOnly)
      parameters[name] = run.hasCommand ? py::cast(value) : py::none();
    py::dict out;
    out["columns"] = columns;
    out["summary"] = summary;
    out["parameters"] = parameters;
    out["problem"] = table.problem;
    return out;
  }

  // The state at the end of the latest run (of this object, else the sub test's snapshot):
  // bodies 0 to the last, positions at the latest step, velocities at the step before it
  // (central difference of the three latest positions, as the apsides take them) and the
  // gravitational parameters.
  py::dict state() const {
    if (last_) return stateOf(*last_->program);
    Session session(database_, folder_);
    Program& p = *session.program;
    p.subtest = static_cast<Integer>(subtest_);
    FILENAMES(p);
    p.dbload = 1;
    READDB(p);
    p.files.closeAll();
    const std::string path = trimmedPath(p.dbpath);
    if (p.dbdamaged)
      raiseRunError(p.fileerr > 0 ? static_cast<int>(p.fileerr) : static_cast<int>(errTypeMismatch),
                    "the results database " + path + " of sub test " + std::to_string(subtest_) +
                        " cannot be restored");
    if (p.dbload == 0)
      throw py::value_error("sub test " + std::to_string(subtest_) + " has no snapshot (" + path +
                            ") yet: call run() first");
    return stateOf(p);
  }

  long subtest() const { return subtest_; }
  long database() const { return database_; }
  std::string folder() const { return composed().dirname; }

 private:
  double checked(const RunParameter& row, const py::object& item) {
    const std::string name = keywordOf(row);
    // A parameter chosen by name (the method) takes its name.
    if (!row.choices.empty() && py::isinstance<py::str>(item)) {
      const std::string text = py::cast<std::string>(item);
      const std::optional<double> choice = choiceValue(row, text);
      if (!choice)
        throw py::value_error("option " + name + ": '" + text + "': choose " + choiceWords(row));
      return *choice;
    }
    if (py::isinstance<py::bool_>(item) || !py::hasattr(item, "__float__"))
      throw py::type_error("option " + name + ": " + py::cast<std::string>(py::repr(item)) +
                           ": give a number");
    const double value = py::cast<double>(item.attr("__float__")());
    const std::string shown = py::cast<std::string>(py::repr(item));
    if (!std::isfinite(value))
      throw py::value_error("option " + name + ": " + shown + ": " + kNotFiniteRefusal);
    const std::string why = unusableReason(row, value, true);
    if (!why.empty()) throw py::value_error("option " + name + ": " + shown + ": " + why);
    const std::string warning = storageWarning(row, value);
    if (!warning.empty()) warnings_.push_back("option " + name + ": " + warning);
    return value;
  }

  long subtest_;
  long database_;
  std::string folder_;  // "" for the standard folder
  std::vector<ParameterValue> values_;
  std::vector<std::string> warnings_;
  // The program (with the toolkit it refers to) that holds the composed command and the file
  // names.
  std::unique_ptr<Session> composed_;
  Program& composed() const { return *composed_->program; }
  double stepsPerRevolution_ = 0;  // of body 1, for the composed command
  std::unique_ptr<Session> last_;  // the program of the latest run
};

// The rows of the parameter table that an experiment takes, for help texts and the stubs.
py::list parameterRows() {
  py::list rows;
  for (const RunParameter& row : runParameters()) {
    if (!storedCommandOption(row)) continue;
    py::dict d;
    d["keyword"] = keywordOf(row);
    d["option"] = row.option;
    d["unit"] = row.unit;
    d["name"] = row.name;
    d["meaning"] = row.meaning;
    d["usable"] = usableWords(row);
    d["standard"] = row.standard ? py::cast(*row.standard) : py::none();
    // A row chosen by name (the method): its names, the value of each its place in the list.
    std::vector<std::string> choices(row.choices.begin(), row.choices.end());
    d["choices"] = choices;
    rows.append(d);
  }
  return rows;
}

py::list recordFieldRows() {
  py::list rows;
  for (const RecordField& f : kRecordFields) {
    py::dict d;
    d["name"] = f.name;
    d["unit"] = f.unit;
    d["column"] = columnName(f);
    rows.append(d);
  }
  return rows;
}

}  // namespace

}  // namespace travek5::python

PYBIND11_MODULE(_travek5, m) {
  using namespace travek5::python;
  m.doc() = "The compiled part of travek5: experiments on the program's own procedures.";
  m.attr("__version__") = TRAVEK5_VERSION;
  runErrorType = PyErr_NewExceptionWithDoc(
      "travek5.RunError",
      "A run-time error of the program: `number` is its error number (53 file not found, 13 "
      "type mismatch for a damaged snapshot, 70 permission denied for a sub test in use, ...), "
      "`message` the program's message.",
      PyExc_RuntimeError, nullptr);
  m.attr("RunError") = py::reinterpret_borrow<py::object>(runErrorType);
  m.def("parameter_rows", &parameterRows,
        "The rows of the parameter table an experiment takes as keyword arguments.");
  m.def("record_field_rows", &recordFieldRows, "The fields of the revolution record, in order.");
  m.def("apsides_column_names", [] {
    std::vector<std::string> names;
    for (const travek5::ApsidesColumn& c : travek5::apsidesColumns()) names.emplace_back(c.name);
    return names;
  });
  py::class_<Experiment>(m, "Experiment")
      .def(py::init<long, const std::string&, long, const py::dict&>(), py::arg("subtest"),
           py::arg("folder"), py::arg("database"), py::arg("options"))
      .def("command", &Experiment::command)
      .def("warnings", &Experiment::warnings)
      .def("paths", &Experiment::paths)
      .def("create", &Experiment::create)
      .def("run", &Experiment::run, py::arg("steps"), py::arg("revolutions"), py::arg("years"),
           py::arg("progress"), py::arg("interval"))
      .def("records", &Experiment::records)
      .def("apsides", &Experiment::apsides, py::arg("body"))
      .def("state", &Experiment::state)
      .def_property_readonly("steps_per_revolution", &Experiment::stepsPerRevolution)
      .def_property_readonly("subtest", &Experiment::subtest)
      .def_property_readonly("database", &Experiment::database)
      .def_property_readonly("folder", &Experiment::folder);
}
