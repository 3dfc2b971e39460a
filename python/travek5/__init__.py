# SPDX-License-Identifier: GPL-3.0-or-later
"""Travek5 from Python: the Sun and planets under gravity that travels at a finite speed c.

An :class:`Experiment` is a sub test's stored command (its preset with the run options you
give), executed by the same procedures as ``travek5-cli create`` and ``travek5-cli exec``:
the same files, the same lock, the same snapshot, resumable where it stopped. Its results come
out as data: :meth:`Experiment.records` and :meth:`Experiment.apsides` as pandas DataFrames,
:meth:`Experiment.state` as numpy arrays. A run-time error of the program is a
:class:`RunError` carrying the program's error number and message.

Sweeps (:func:`sweep`, :func:`collect`) and charts (:func:`chart`, :func:`sweep_chart`) run
the ``travek5-cli`` program that comes with this module.

>>> import travek5
>>> e = travek5.Experiment(subtest=7, folder="/tmp/t5", c=300000, end=20)
>>> e.run()
>>> rates = e.apsides().summary["rate_arcsec_per_century"]
"""

from __future__ import annotations

import math
import numbers
import os
import re
import shutil
import subprocess
import tempfile
import warnings
from dataclasses import dataclass, field
from pathlib import Path
from typing import Any, Callable, Mapping, Sequence

from . import _travek5

__version__: str = _travek5.__version__

RunError = _travek5.RunError
RunError.__module__ = "travek5"

__all__ = [
    "Experiment",
    "RunError",
    "Apsides",
    "Sweep",
    "Chart",
    "parameters",
    "record_fields",
    "sweep",
    "sweep_table",
    "collect",
    "chart",
    "sweep_chart",
    "plot_apsides",
    "cli_program",
    "__version__",
]


def parameters() -> list[dict[str, Any]]:
    """The run options an :class:`Experiment` takes, one dict per row of the program's parameter
    table: ``keyword``, ``option`` (travek5-cli's name), ``unit``, ``name``, ``meaning``,
    ``usable`` (the usable values in words), ``standard`` and ``choices`` (the names of a row
    chosen by name, such as the method: ``method="wh"``; the value is the place in the list)."""
    return _travek5.parameter_rows()


def record_fields() -> list[dict[str, str]]:
    """The fields of the revolution record in file order: ``name``, ``unit`` and ``column``
    (the name with its unit, the column of :meth:`Experiment.records`)."""
    return _travek5.record_field_rows()


def _units_of_parameters() -> dict[str, str]:
    return {row["keyword"]: row["unit"] for row in parameters()}


def _number_text(value: float) -> str:
    if isinstance(value, float) and value.is_integer() and abs(value) < 1e16:
        return str(int(value))
    return repr(value)


def _value_text(value: float, choices: list[str] | None) -> str:
    # A row chosen by name (the method) shows its name.
    if choices and isinstance(value, float) and value.is_integer() and 0 <= value < len(choices):
        return choices[int(value)]
    return _number_text(value)


class Experiment:
    """A sub test's stored command and its results.

    ``Experiment(subtest=7, folder=None, database=0, **options)``: the stored command of
    ``subtest`` (1 to 14) made from its preset with the run options given (every row of the
    parameter table that a stored command holds, listed below; see :func:`parameters`;
    options not given keep the preset's values). Each value is checked as ``travek5-cli create`` checks it: a value
    no run can use raises ``ValueError`` naming the option; an unknown option ``TypeError``.
    ``folder`` is the working folder (standard: the per-user data folder of travek5),
    created with the ephemerides when missing; ``database`` 0 uses EPHEM7.DB with TRAVEK5X
    files, 1 EPHEM1.DB with TRAVEK5Y files.

    The working folder is made (with the ephemerides) at once, as travek5-cli makes it; the
    sub test's files are written by :meth:`create` and :meth:`run` only. A sub test runs in one
    process and one thread at a time: another run of it raises :class:`RunError` 70.
    """

    def __init__(
        self,
        subtest: int = 7,
        folder: str | os.PathLike[str] | None = None,
        database: int = 0,
        **options: float,
    ) -> None:
        folder_text = "" if folder is None else os.path.abspath(os.fspath(folder))
        if folder is not None and not folder_text:
            raise ValueError("folder: give a folder")
        self._core = _travek5.Experiment(int(subtest), folder_text, int(database), options)
        for text in self._core.warnings():
            warnings.warn(text, UserWarning, stacklevel=2)

    @property
    def subtest(self) -> int:
        """The sub test: the suffix of the experiment's files."""
        return self._core.subtest

    @property
    def database(self) -> int:
        """0: EPHEM7.DB and TRAVEK5X files; 1: EPHEM1.DB and TRAVEK5Y files."""
        return self._core.database

    @property
    def folder(self) -> str:
        """The working folder, ending with '/'."""
        return self._core.folder

    @property
    def command(self) -> dict[str, float]:
        """Every run option of the stored command (preset and options applied)."""
        return dict(self._core.command())

    @property
    def steps_per_revolution(self) -> float:
        """Steps per revolution of body 1 (the innermost planet): its period over ``dt``, what
        the accuracy of either method depends on (``method='wh'``: 48 to 190); 0 when it has
        no meaning."""
        return self._core.steps_per_revolution

    @property
    def paths(self) -> dict[str, str]:
        """The experiment's files: ``command``, ``records``, ``database`` (the snapshot),
        ``log`` and ``lock``, and its ``folder``."""
        return dict(self._core.paths())

    def __repr__(self) -> str:
        units = _units_of_parameters()
        choices = {row["keyword"]: row["choices"] for row in parameters()}
        values = ", ".join(
            f"{name}={_value_text(value, choices.get(name))}"
            + (f" {units[name]}" if units.get(name) else "")
            for name, value in self.command.items()
        )
        return f"travek5.Experiment(subtest={self.subtest}, folder={self.folder!r}, " \
               f"database={self.database}: {values})"

    def create(self) -> None:
        """Writes the sub test's command file (``travek5-cli create``), replacing the one that
        is there. Raises :class:`RunError` when it cannot be written (the sub test in use by a
        run, a folder that cannot be written)."""
        self._core.create()

    def run(
        self,
        *,
        steps: float | None = None,
        revolutions: float | None = None,
        years: float | None = None,
        progress: Callable[[dict[str, float]], None] | None = None,
        progress_interval: float = 0.5,
    ) -> dict[str, Any]:
        """Executes the stored command as ``travek5-cli exec`` does, resuming from the sub
        test's snapshot when there is one; writes the command file first when there is none.

        Without limits the run goes to its end condition (``end`` revolutions of body 1).
        ``steps``, ``revolutions`` (of body 1) and ``years`` (simulated) stop it earlier, and
        exactly: at the end of step ``steps``, at the end of the step that writes the record of
        revolution ``revolutions``, at the end of the first step whose simulated time is at or
        past ``years`` (steps and revolutions are counted from the start of the sub test, not of
        this call; a fraction counts as the next whole one). The run stores its snapshot there
        as a Ctrl-C stop does; a sub test already at or past a limit takes no step. ``run()``
        again goes on from there, bit for bit as if it had not stopped.

        ``progress`` is called at most every ``progress_interval`` seconds of wall time with a
        dict: ``revolutions`` (of body 1), ``end``, ``years`` (simulated), ``steps`` and
        ``steps_per_second``. An exception it raises stops the run the same way and is raised
        again once the state is stored.

        The interpreter is not held while stepping. Ctrl-C (``KeyboardInterrupt``) stops the run
        at the end of the current step with its stop snapshot stored, as in travek5-cli, and is
        raised then.

        Returns ``finished`` (the end condition reached), ``revolutions``, ``steps`` and
        ``years``. Raises :class:`RunError` on a run-time error (a damaged snapshot, the sub
        test in use by another process, a write that failed) and ``ValueError`` when the sub
        test's command file describes another run.
        """
        for name, limit in (("steps", steps), ("revolutions", revolutions), ("years", years)):
            if limit is not None and not (isinstance(limit, numbers.Real)
                                          and not isinstance(limit, bool)
                                          and limit >= 0 and math.isfinite(limit)):
                raise ValueError(f"{name}: {limit!r}: give a number of 0 or more")
        return dict(
            self._core.run(
                None if steps is None else float(steps),
                None if revolutions is None else float(revolutions),
                None if years is None else float(years),
                progress,
                float(progress_interval),
            )
        )

    def records(self):
        """The stored revolution records as a pandas DataFrame, as ``travek5-cli records
        --csv`` lists them: one row per record, indexed by the record number, one column per
        field of the record field table, named with its unit (``tdelta_s``, ``body_xt0_km``).
        ``df.attrs["units"]`` maps each column to its unit. A record holding a body number
        outside 0 to 10 is kept and its number listed in ``df.attrs["damaged"]``."""
        import pandas as pd

        data = self._core.records()
        fields = record_fields()
        columns = [f["column"] for f in fields]
        frame = pd.DataFrame(data["values"], columns=columns,
                             index=pd.Index(data["record"].astype("int64"), name="record"))
        frame.attrs["units"] = {f["column"]: f["unit"] for f in fields}
        frame.attrs["damaged"] = [int(r) for r in data["damaged"]]
        frame.attrs["path"] = data["path"]
        if data["damaged"]:
            warnings.warn(f"{data['path']}: {len(data['damaged'])} damaged record(s): "
                          f"{frame.attrs['damaged']}", UserWarning, stacklevel=2)
        return frame

    def apsides(self, body: int = 1) -> "Apsides":
        """The apsides of ``body`` (1 to 10) from the stored records, as ``travek5-cli
        apsides`` gives them: :attr:`Apsides.table` (a DataFrame with the columns of the CSV)
        and :attr:`Apsides.summary` (the JSON summary: the rates with their standard errors)."""
        import pandas as pd

        data = self._core.apsides(int(body))
        names = _travek5.apsides_column_names()
        table = pd.DataFrame({name: data["columns"][name] for name in names})
        table.insert(0, "body", int(body))
        return Apsides(body=int(body), table=table, summary=dict(data["summary"]),
                       parameters=dict(data["parameters"]), problem=data["problem"])

    def state(self) -> dict[str, Any]:
        """The state at the end of this object's latest :meth:`run` (before one, the state the
        sub test's snapshot holds; ``ValueError`` when there is none), bodies 0 (the Sun) to
        the last:
        ``positions`` (n, 3) km at the latest step, ``previous_positions`` one step before,
        ``velocities`` (n, 3) km/s at that step before (the central difference of the three
        latest positions), ``gm`` km^3/s^2, ``masses`` kg, ``steps``, ``time`` s, ``dt`` s,
        ``revolutions``."""
        return dict(self._core.state())


@dataclass
class Apsides:
    """The apsides of one body: the table (one row per record of the body) and the summary of
    the last run in the record file (every field of ``travek5-cli apsides --json``)."""

    body: int
    table: Any
    summary: dict[str, float | str | bool]
    parameters: dict[str, Any] = field(default_factory=dict)
    problem: str = ""

    def __repr__(self) -> str:
        rate = self.summary.get("rate_arcsec_per_century", math.nan)
        err = self.summary.get("rate_stderr_arcsec_per_century", math.nan)
        return (f"Apsides(body={self.body}, rows={len(self.table)}, "
                f"rate={rate:.6g} +- {err:.3g} arcsec/century)")


def cli_program() -> str:
    """The travek5-cli program the sweeps and charts run: ``$TRAVEK5_CLI``, else the one of
    this module's build tree or installation, else the first on the PATH."""
    explicit = os.environ.get("TRAVEK5_CLI")
    if explicit:
        return explicit
    here = Path(__file__).resolve().parent
    # build/python/travek5 -> build/travek5-cli; <prefix>/lib/python3/dist-packages/travek5
    # -> <prefix>/bin/travek5-cli.
    for candidate in (here.parent.parent / "travek5-cli",
                      here.parent.parent.parent.parent / "bin" / "travek5-cli"):
        if candidate.is_file() and os.access(candidate, os.X_OK):
            return str(candidate)
    found = shutil.which("travek5-cli")
    if found:
        return found
    raise FileNotFoundError("travek5-cli not found: set TRAVEK5_CLI to the program")


def _run_cli(args: Sequence[str]) -> subprocess.CompletedProcess:
    """Runs travek5-cli with the argument list (no shell); a failure raises RunError (exit
    status 1) or ValueError (2, a usage error) with the program's message."""
    done = subprocess.run([cli_program(), *args], capture_output=True, text=True)
    if done.returncode == 0:
        return done
    message = done.stderr.strip() or done.stdout.strip()
    if done.returncode == 2:
        raise ValueError(message)
    found = re.search(r"Run-time error (\d+):", message)
    error = RunError(message)
    error.number = int(found.group(1)) if found else 0
    error.message = message
    raise error


def _option_list(name: str, values: Any) -> str:
    if isinstance(values, (str, bytes)) or not hasattr(values, "__iter__"):
        values = [values]
    texts = [v if isinstance(v, str) else _number_text(float(v)) for v in values]
    if not texts:
        raise ValueError(f"option {name}: give at least one value")
    return ",".join(texts)


@dataclass
class Sweep:
    """A sweep folder made by :func:`sweep`: ``folder``, the travek5-cli arguments that made
    it, and its ``manifest`` (one row per point)."""

    folder: str
    arguments: list[str]
    output: str = ""

    @property
    def manifest(self):
        import pandas as pd

        return pd.read_csv(os.path.join(self.folder, "manifest.csv"))

    def collect(self, body: int | None = None, baseline: Mapping[str, float] | None = None):
        """The sweep's summary as a DataFrame (see :func:`collect`)."""
        return collect(self.folder, body=body, baseline=baseline)


def sweep(
    folder: str | os.PathLike[str],
    *,
    jobs: int | None = None,
    emit: str = "local",
    body: int | None = None,
    subtest: int | None = None,
    database: int | None = None,
    points: Any = None,
    **option_lists: Any,
) -> Sweep:
    """A parameter study by ``travek5-cli sweep``: each run option takes one value or a list,
    and the points are the product of the lists (the first option varies slowest). ``points``
    (a DataFrame, or a list of dicts of run options, every point with the same options) adds
    a table of points, as ``travek5-cli sweep --points``: its rows vary slowest, the lists are
    multiplied with them; the table is written as ``<folder>-points.csv`` beside the folder.
    ``emit`` "local" runs the points now on ``jobs`` processes and writes the summary; "slurm"
    writes ``sweep.sbatch`` (a Slurm job array) and "parallel" ``jobs.txt`` (GNU parallel) and
    runs nothing. The same sweep again resumes where it stopped. :func:`sweep_table` runs each
    row of a table as a sweep of its own instead."""
    out = os.path.abspath(os.fspath(folder))
    args = ["sweep", "--out", out]
    if emit not in ("local", "slurm", "parallel"):
        raise ValueError(f"emit: {emit!r}: give 'local', 'slurm' or 'parallel'")
    args += ["--emit", emit]
    if points is not None:
        args += ["--points", _write_points_file(out.rstrip("/") + "-points.csv", points)]
    for name, value in (("jobs", jobs), ("body", body), ("subtest", subtest),
                        ("database", database)):
        if value is not None:
            args += [f"--{name}", str(int(value))]
    for name, values in option_lists.items():
        args += ["--" + name.replace("_", "-"), _option_list(name, values)]
    done = _run_cli(args)
    return Sweep(folder=out, arguments=args, output=done.stdout)


def _write_points_file(path: str, points: Any) -> str:
    """Writes a table of points as the points file of ``travek5-cli sweep --points`` (a header
    of run options, one row per point), whole or not at all, and returns its path."""
    import tempfile

    rows = points.to_dict("records") if hasattr(points, "to_dict") else [dict(p) for p in points]
    if not rows:
        raise ValueError("points: give at least one point")
    columns = list(rows[0])
    lines = [",".join(columns)]
    for k, row in enumerate(rows, start=1):
        if list(row) != columns:
            raise ValueError(f"points: point {k} has the options {list(row)}, the first {columns}")
        for option, value in row.items():
            if isinstance(value, (list, tuple)):
                raise ValueError(f"points: point {k}, option {option}: one value per point")
        lines.append(",".join(_option_list(option, row[option]) for option in columns))
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    handle, temporary = tempfile.mkstemp(dir=os.path.dirname(path) or ".", prefix=".points-")
    try:
        with os.fdopen(handle, "w") as out:
            out.write("\n".join(lines) + "\n")
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise
    return path


# The file that makes a folder a table of points: one row per point with its sub-sweep's folder.
_TABLE_FILE = "table.csv"


def sweep_table(
    folder: str | os.PathLike[str],
    points: Any,
    *,
    jobs: int | None = None,
    emit: str = "local",
    body: int | None = None,
    subtest: int | None = None,
    database: int | None = None,
) -> Sweep:
    """A parameter study from a table of points (a DataFrame, or a list of dicts of run options):
    each row becomes a one-point ``travek5-cli sweep`` in ``folder/row001``, ``row002``, ...,
    listed in ``folder/table.csv``. ``emit`` "local" runs them now, ``jobs`` at a time (standard:
    the processors this process may use); "parallel" writes one ``folder/jobs.txt`` for GNU
    parallel holding every row's job and runs nothing. The same table again resumes where it
    stopped. :func:`collect` of the folder gathers every row into one DataFrame."""
    import pandas as pd
    from concurrent.futures import ThreadPoolExecutor

    if emit not in ("local", "parallel"):
        raise ValueError(f"emit: {emit!r}: a table of points is run here ('local') or emitted "
                         "for GNU parallel ('parallel')")
    rows = points.to_dict("records") if hasattr(points, "to_dict") else [dict(p) for p in points]
    if not rows:
        raise ValueError("points: give at least one point")
    out = os.path.abspath(os.fspath(folder))
    names = [f"row{k + 1:0{max(3, len(str(len(rows))))}d}" for k in range(len(rows))]
    common = []
    for name, value in (("body", body), ("subtest", subtest), ("database", database)):
        if value is not None:
            common += [f"--{name}", str(int(value))]
    argument_lists = []
    for name, row in zip(names, rows):
        args = ["sweep", "--out", os.path.join(out, name), "--emit", emit, *common]
        if emit == "local":
            args += ["--jobs", "1"]  # the rows run side by side, each on one process
        for option, value in row.items():
            if isinstance(value, (list, tuple)):
                raise ValueError(f"points: option {option}: one value per point")
            args += ["--" + option.replace("_", "-"), _option_list(option, value)]
        argument_lists.append(args)
    os.makedirs(out, exist_ok=True)
    table = pd.DataFrame(rows)
    table.insert(0, "folder", names)
    table.insert(0, "row", range(1, len(rows) + 1))
    table.to_csv(os.path.join(out, _TABLE_FILE), index=False)
    workers = 1 if emit == "parallel" else (jobs or len(os.sched_getaffinity(0)))
    with ThreadPoolExecutor(max_workers=max(1, int(workers))) as pool:
        outputs = [done.stdout for done in pool.map(_run_cli, argument_lists)]
    if emit == "parallel":
        with open(os.path.join(out, "jobs.txt"), "w") as jobs_file:
            for name in names:
                with open(os.path.join(out, name, "jobs.txt")) as row_jobs:
                    jobs_file.write(row_jobs.read())
    return Sweep(folder=out, arguments=[a for args in argument_lists for a in args],
                 output="".join(outputs))


def collect(
    folder: str | os.PathLike[str],
    *,
    body: int | None = None,
    baseline: Mapping[str, float] | None = None,
):
    """Gathers a sweep's points (``travek5-cli sweep collect``) and returns its summary.csv as a
    DataFrame: one row per point with its status, every run value and the rates with their
    standard errors (with ``baseline``, e.g. ``{"c": 0}``, also the differences from the
    baseline point)."""
    import pandas as pd

    out = os.path.abspath(os.fspath(folder))
    table_file = os.path.join(out, _TABLE_FILE)
    if os.path.exists(table_file):
        # A table of points: every row's one-point sweep, its folder before the point's.
        if baseline:
            raise ValueError("baseline: a table of points has no baseline; compare its rows")
        parts = []
        for row, name in pd.read_csv(table_file)[["row", "folder"]].itertuples(index=False):
            summary = collect(os.path.join(out, name), body=body)
            summary["folder"] = name + "/" + summary["folder"].astype(str)
            summary.insert(0, "row", row)
            parts.append(summary)
        return pd.concat(parts, ignore_index=True)
    args = ["sweep", "collect", out]
    if body is not None:
        args += ["--body", str(int(body))]
    if baseline:
        args += ["--baseline", ",".join(f"{k}={_number_text(float(v))}"
                                        for k, v in baseline.items())]
    _run_cli(args)
    return pd.read_csv(os.path.join(out, "summary.csv"))


class Chart:
    """A chart made by the plot program: ``data`` (PNG bytes or SVG text) and ``format``.
    A notebook shows it as it is."""

    def __init__(self, data: bytes | str, format: str) -> None:
        self.data = data
        self.format = format

    def _repr_png_(self) -> bytes | None:
        return self.data if self.format == "png" else None

    def _repr_svg_(self) -> str | None:
        return self.data if self.format == "svg" else None

    def save(self, path: str | os.PathLike[str]) -> None:
        mode = "wb" if self.format == "png" else "w"
        with open(path, mode) as out:
            out.write(self.data)

    def __repr__(self) -> str:
        return f"Chart({self.format}, {len(self.data)} {'bytes' if self.format == 'png' else 'characters'})"


def _plot(args: list[str], format: str, width: int | None, height: int | None) -> Chart:
    if format not in ("png", "svg"):
        raise ValueError(f"format: {format!r}: give 'png' or 'svg'")
    with tempfile.TemporaryDirectory(prefix="travek5-chart-") as work:
        out = os.path.join(work, "chart." + format)
        args = ["plot", *args, "--out", out]
        if width is not None:
            args += ["--width", str(int(width))]
        if height is not None:
            args += ["--height", str(int(height))]
        _run_cli(args)
        if format == "png":
            return Chart(Path(out).read_bytes(), format)
        return Chart(Path(out).read_text(), format)


def chart(experiment: Experiment, body: int = 1, *, format: str = "png",
          width: int | None = None, height: int | None = None) -> Chart:
    """The chart of an experiment's apsides (``travek5-cli plot --subtest K --body B``) as PNG
    bytes or SVG text."""
    args = ["--subtest", str(experiment.subtest), "--body", str(int(body)),
            "--dir", experiment.folder, "--database", str(experiment.database)]
    return _plot(args, format, width, height)


def sweep_chart(folder: str | os.PathLike[str], x: str, *, format: str = "png",
                width: int | None = None, height: int | None = None) -> Chart:
    """The chart of a collected sweep against option ``x`` (``travek5-cli plot --sweep DIR
    --x OPTION``) as PNG bytes or SVG text."""
    return _plot(["--sweep", os.path.abspath(os.fspath(folder)), "--x", x], format, width, height)


def plot_apsides(apsides: Apsides, ax=None):
    """A plain matplotlib figure of an :class:`Apsides`: the turn of the apsidal angle and of
    varpi against the simulated years (left axis, arcsec) and their least-squares rates (right
    axis, arcsec/century). Returns the axes."""
    import matplotlib.pyplot as plt

    table = apsides.table
    if ax is None:
        _, ax = plt.subplots(figsize=(8, 4.5))
    ax.plot(table["time_years"], table["turn_arcsec"], label="apsidal angle turn")
    ax.plot(table["time_years"], table["varpi_turn_arcsec"], label="varpi turn")
    ax.set_xlabel("simulated time [years]")
    ax.set_ylabel("turn [arcsec]")
    rates = ax.twinx()
    rates.plot(table["time_years"], table["lsq_rate_arcsec_per_century"], "--",
               label="apsidal rate (least squares)")
    rates.plot(table["time_years"], table["varpi_lsq_rate_arcsec_per_century"], ":",
               label="varpi rate (least squares)")
    rates.set_ylabel("rate [arcsec/century]")
    lines = ax.get_legend_handles_labels()
    more = rates.get_legend_handles_labels()
    ax.legend(lines[0] + more[0], lines[1] + more[1], loc="center right", fontsize="small")
    ax.set_title(f"body {apsides.body}")
    return ax


def _run_options_help() -> str:
    """The run options an Experiment takes, one paragraph each, from the parameter table."""
    lines = ["", "Run options (keyword arguments, from the program's parameter table):", ""]
    for row in parameters():
        unit = f" [{row['unit']}]" if row["unit"] else ""
        text = row["meaning"]
        if row["usable"]:
            text += f"; {row['usable']}"
        lines.append(f"    {row['keyword']}{unit}: {text}")
    return "\n".join(lines) + "\n"


Experiment.__doc__ = (Experiment.__doc__ or "") + _run_options_help()
