# SPDX-License-Identifier: GPL-3.0-or-later
"""An experiment from Python against travek5-cli create + exec: the same records, apsides and
errors, bit for bit."""

import fcntl
import math
import os
import signal
import subprocess
import threading
import time

import numpy as np
import pytest

import travek5
from conftest import cli_apsides, cli_records, same_number

# A finite-c Mercury run of 5 revolutions (about 1.2 million steps of 50 s).
OPTIONS = {"c": 100000, "end": 5}


def cli_run(cli, folder, subtest=7, **options):
    args = ["create", "--subtest", subtest, "--dir", folder]
    for name, value in options.items():
        args += [f"--{name}", value]
    cli(*args)
    cli("exec", "--subtest", subtest, "--dir", folder)


@pytest.fixture(scope="module")
def pair(tmp_path_factory, cli):
    """The same command run by travek5-cli (folder cli) and from Python (folder py)."""
    root = tmp_path_factory.mktemp("pair")
    cli_run(cli, root / "cli", **OPTIONS)
    experiment = travek5.Experiment(subtest=7, folder=root / "py", **OPTIONS)
    outcome = experiment.run()
    return root, experiment, outcome


def test_records_equal_those_of_the_cli_bit_for_bit(pair, cli):
    root, experiment, outcome = pair
    assert outcome["finished"] and outcome["revolutions"] == 5
    header, rows = cli_records(cli, root / "cli", 7)
    frame = experiment.records()
    assert frame.index.name == header[0] == "record"
    assert list(frame.columns) == header[1:]
    expected = np.array(rows)
    assert len(frame) == len(rows) == 6, "a record at the first aphelion and one per revolution"
    assert np.array_equal(frame.index.to_numpy(), expected[:, 0])
    assert np.array_equal(frame.to_numpy(), expected[:, 1:]), "every field equal to the CLI's"
    # The files themselves are the same bytes.
    assert (root / "cli" / "TRAVEK5X.OU7").read_bytes() == (root / "py" / "TRAVEK5X.OU7").read_bytes()


def test_columns_are_exactly_the_record_field_table(pair):
    _, experiment, _ = pair
    frame = experiment.records()
    fields = travek5.record_fields()
    assert list(frame.columns) == [f["column"] for f in fields]
    assert frame.attrs["units"] == {f["column"]: f["unit"] for f in fields}
    assert frame.attrs["units"]["tdelta_s"] == "s" and frame.attrs["units"]["body"] == ""


def test_apsides_equal_those_of_the_cli_bit_for_bit(pair, cli):
    root, experiment, _ = pair
    expected = cli_apsides(cli, root / "cli", 7)
    apsides = experiment.apsides(1)
    # The summary field by field, whatever fields it has.
    assert set(apsides.summary) == set(expected["summary"])
    for name, value in expected["summary"].items():
        assert same_number(apsides.summary[name], value), f"summary {name}: {apsides.summary[name]} != {value}"
    # Each summary field has the Python type of its JSON value: counts are int, short_run a
    # bool, the angle's name and the error method texts, every rate and error a float.
    for name, value in expected["summary"].items():
        want = float if value is None or (isinstance(value, (int, float)) and not isinstance(
            value, bool) and name not in ("runs", "records", "revolutions")) else type(value)
        assert type(apsides.summary[name]) is want, f"summary {name}: {apsides.summary[name]!r}"
    for name in ("rate_arcsec_per_century", "rate_stderr_ols_arcsec_per_century",
                 "varpi_rate_stderr_ols_arcsec_per_century", "origin_node_rate_arcsec_per_century",
                 "origin_node_rate_stderr_ols_arcsec_per_century", "span_years"):
        assert isinstance(apsides.summary[name], float) and math.isfinite(apsides.summary[name]), name
    assert apsides.summary["rate_stderr_method"] == "batch_means"
    assert apsides.summary["short_run"] is True, "5 revolutions are a short run"
    assert apsides.summary["revolutions"] == 5 and apsides.summary["runs"] == 1
    assert apsides.table["origin_node_apsidal_angle_deg"].dtype == np.float64
    assert apsides.table["date"].map(type).eq(str).all()
    # The table: every column of the JSON rows, in their order, after the body.
    assert list(apsides.table.columns) == ["body", *expected["rows"][0].keys()]
    assert len(apsides.table) == len(expected["rows"])
    for k, row in enumerate(expected["rows"]):
        for name, value in row.items():
            assert same_number(apsides.table[name].iloc[k], value), f"row {k} {name}"
    for name in ("test", "planet", "c", "dt", "end"):
        assert same_number(apsides.parameters[name], expected["parameters"][name]), name


def test_state_is_the_last_record_s_positions(pair):
    _, experiment, _ = pair
    state = experiment.state()
    last = experiment.records().iloc[-1]
    assert state["positions"].shape == (2, 3) and state["velocities"].shape == (2, 3)
    assert state["steps"] == last["steps"], "the run ends at the step of its last record"
    for body, prefix in ((0, "sun"), (1, "body")):
        for axis, name in enumerate("xyz"):
            assert state["positions"][body, axis] == last[f"{prefix}_{name}t0_km"]
            assert state["previous_positions"][body, axis] == last[f"{prefix}_{name}t1_km"]
    # Mercury's mass (kg) as the body table holds it, and a speed near its aphelion speed.
    assert state["masses"][1] == pytest.approx(3.3022e23, rel=1e-12)
    speed = np.linalg.norm(state["velocities"][1] - state["velocities"][0])
    assert 38.0 < speed < 39.5, f"Mercury at aphelion moves at about 38.9 km/s, got {speed}"
    # Another object of the same sub test reads the same state from the snapshot.
    stored = travek5.Experiment(subtest=7, folder=experiment.folder, **OPTIONS).state()
    assert set(stored) == set(state)
    for name, value in state.items():
        assert np.array_equal(stored[name], value), name
    with pytest.raises(ValueError, match="no snapshot"):
        travek5.Experiment(subtest=8, folder=experiment.folder).state()


def test_version_is_the_programs(cli):
    assert cli("--version").stdout.split() == ["travek5-cli", travek5.__version__]


def test_the_relativistic_term_is_a_keyword_kept_in_the_side_file(tmp_path, cli):
    """gr=1 from Python: the same side file, command file and records as travek5-cli's --gr 1."""
    options = {"c": 0, "end": 2, "gr": 1}
    cli_run(cli, tmp_path / "cli", **options)
    experiment = travek5.Experiment(subtest=7, folder=tmp_path / "py", **options)
    assert experiment.run()["finished"]
    for name in ("TRAVEK5X.CX7", "TRAVEK5X.CM7", "TRAVEK5X.OU7"):
        assert (tmp_path / "cli" / name).read_bytes() == (tmp_path / "py" / name).read_bytes(), name
    assert (tmp_path / "py" / "TRAVEK5X.CX7").read_bytes() == b'"gr","1"\r\n'
    assert experiment.command["gr"] == 1


def test_repr_and_command_show_the_values_with_units(tmp_path):
    experiment = travek5.Experiment(subtest=7, folder=tmp_path, c=300000, end=20)
    assert experiment.command["c"] == 300000 and experiment.command["end"] == 20
    text = repr(experiment)
    assert "c=300000 km/s" in text and "dt=50 s" in text and "end=20" in text
    # Every row of the parameter table a stored command holds is a keyword.
    assert set(experiment.command) == {row["keyword"] for row in travek5.parameters()}
    for row in travek5.parameters():
        assert row["keyword"] in travek5.Experiment.__doc__


@pytest.mark.parametrize("options, expected", [
    ({"planet": 1, "dt": 100}, 76005.43),         # Mercury's period 7 600 543 s
    ({"planet": 1, "dt": 158344, "method": "wh"}, 48.0),
    ({"planet": 2, "dt": 100}, 194140.3),         # Venus: 224.70 days
])
def test_steps_per_revolution_of_body_one(tmp_path, options, expected):
    experiment = travek5.Experiment(subtest=7, folder=tmp_path, **options)
    assert experiment.steps_per_revolution == pytest.approx(expected, rel=1e-4), \
        f"expected {expected} steps per revolution for {options}"


def test_interrupted_and_resumed_equals_one_go(tmp_path, cli):
    one_go = travek5.Experiment(subtest=7, folder=tmp_path / "one", **OPTIONS)
    one_go.run()
    pieces = travek5.Experiment(subtest=7, folder=tmp_path / "pieces", **OPTIONS)
    first = pieces.run(revolutions=2)
    assert not first["finished"] and 2 <= first["revolutions"] < 5
    assert os.path.exists(pieces.paths["database"]), "the stop snapshot is stored"
    second = pieces.run(steps=first["steps"] + 100000)
    assert not second["finished"]
    last = pieces.run()
    assert last["finished"] and last["steps"] == one_go.state()["steps"]
    assert (tmp_path / "one" / "TRAVEK5X.OU7").read_bytes() == \
        (tmp_path / "pieces" / "TRAVEK5X.OU7").read_bytes()
    for name in ("positions", "previous_positions"):
        assert np.array_equal(pieces.state()[name], one_go.state()[name])
    # travek5-cli exec of the finished sub test agrees that it is done.
    done = cli("exec", "--subtest", 7, "--dir", tmp_path / "pieces").stdout
    assert "finished" in done


def first_step_at(years, dt):
    """The first step whose simulated time (steps times dt) is at or past `years`."""
    seconds = years * 31557600.0
    n = math.ceil(seconds / dt)
    while n > 0 and (n - 1) * dt >= seconds:
        n -= 1
    while n * dt < seconds:
        n += 1
    return n


@pytest.mark.parametrize("options", [OPTIONS, {**OPTIONS, "method": "wh", "dt": 2000}],
                         ids=["euler", "wh"])
def test_run_limits_stop_exactly_and_pieces_equal_one_go(tmp_path, options):
    one_go = travek5.Experiment(subtest=7, folder=tmp_path / "one", **options)
    one_go.run()
    pieces = travek5.Experiment(subtest=7, folder=tmp_path / "pieces", **options)
    dt = options["dt"] if "dt" in options else pieces.command["dt"]
    steps = 0
    # (limits, the step the run must end at: None for the step of the revolution's record)
    cases = [
        ({"steps": 1}, 1),
        ({"steps": 1234}, 1234),
        ({"steps": 1234}, 1234),  # already there: no step
        ({"steps": 1235}, 1235),  # one step more
        ({"years": 0.2}, first_step_at(0.2, dt)),
        ({"years": 0.3, "steps": 10**9}, first_step_at(0.3, dt)),
        ({"revolutions": 2}, None),
        ({"revolutions": 2, "years": 1000}, None),  # already at revolution 2
        ({"revolutions": 3, "steps": 10**9, "years": 1000}, None),
    ]
    for limits, expected in cases:
        outcome = pieces.run(**limits)
        stored = travek5.Experiment(subtest=7, folder=pieces.folder, **options).state()
        assert stored["steps"] == outcome["steps"], f"{limits}: the stop snapshot is stored"
        assert not outcome["finished"], limits
        if expected is None:
            # The step of the revolution's record (the last record, of body 1).
            records = pieces.records()
            last = records.iloc[-1]
            assert last["revolutions"] == limits["revolutions"] == outcome["revolutions"], limits
            expected = last["steps"]
        assert outcome["steps"] == expected, f"{limits}: stopped at step {outcome['steps']}"
        assert outcome["steps"] >= steps
        steps = outcome["steps"]
    last = pieces.run()
    assert last["finished"] and last["steps"] == one_go.state()["steps"]
    # The record files are the same bytes (the snapshots differ in the display's plot scale,
    # which follows the display refreshes of each run).
    assert (tmp_path / "one" / "TRAVEK5X.OU7").read_bytes() == \
        (tmp_path / "pieces" / "TRAVEK5X.OU7").read_bytes()
    for name in ("positions", "previous_positions"):
        assert np.array_equal(pieces.state()[name], one_go.state()[name])


def test_method_is_a_keyword_by_name(tmp_path, cli):
    experiment = travek5.Experiment(subtest=7, folder=tmp_path / "py", method="wh", dt=2000, end=3)
    assert experiment.command["method"] == 1 and "method=wh" in repr(experiment)
    assert [r["choices"] for r in travek5.parameters() if r["keyword"] == "method"] == \
        [["euler", "wh"]]
    experiment.run()
    cli_run(cli, tmp_path / "cli", method="wh", dt=2000, end=3)
    assert (tmp_path / "cli" / "TRAVEK5X.OU7").read_bytes() == \
        (tmp_path / "py" / "TRAVEK5X.OU7").read_bytes(), "the CLI's wh run, byte for byte"
    with pytest.raises(ValueError, match="option method: 'rk4': choose euler or wh"):
        travek5.Experiment(subtest=7, folder=tmp_path, method="rk4")
    with pytest.raises(ValueError, match="option method: 2"):
        travek5.Experiment(subtest=7, folder=tmp_path, method=2)


def test_keyboard_interrupt_stops_at_a_step_with_the_snapshot_stored(tmp_path):
    options = {"c": 100000, "end": 400}
    experiment = travek5.Experiment(subtest=7, folder=tmp_path / "k", **options)
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        experiment.run()
    timer.join()
    stopped = experiment.state()
    assert 0 < stopped["revolutions"] < 400, "stopped well before the end"
    assert os.path.exists(experiment.paths["database"])
    # Resumed to a few revolutions later, it equals a run that went there in one go.
    target = stopped["revolutions"] + 2
    small = travek5.Experiment(subtest=7, folder=tmp_path / "k", **options)
    small.run(revolutions=target)
    one_go = travek5.Experiment(subtest=7, folder=tmp_path / "one", **options)
    one_go.run(steps=small.state()["steps"])
    assert one_go.state()["steps"] >= small.state()["steps"]
    records = small.records()
    reference = one_go.records()
    common = min(len(records), len(reference))
    assert common >= target
    assert np.array_equal(records.iloc[:common].to_numpy(), reference.iloc[:common].to_numpy())


def test_progress_callback_and_its_exception(tmp_path):
    seen = []
    experiment = travek5.Experiment(subtest=7, folder=tmp_path, c=100000, end=400)

    def progress(info):
        seen.append(info)
        if len(seen) == 3:
            raise RuntimeError("enough")

    with pytest.raises(RuntimeError, match="enough"):
        experiment.run(progress=progress, progress_interval=0.05)
    assert len(seen) == 3
    assert set(seen[-1]) == {"revolutions", "end", "years", "steps", "steps_per_second"}
    assert seen[-1]["end"] == 400 and seen[-1]["steps_per_second"] > 0
    state = experiment.state()
    assert state["steps"] >= seen[-1]["steps"]
    assert os.path.exists(experiment.paths["database"]), "stopped with its snapshot"


# Values no run can use, with the option the message must name.
BAD_VALUES = [
    ("dt", 0), ("dt", -50), ("end", -2), ("end", 1.5), ("save", 0.2), ("disp", 0.3), ("ecc", 1),
    ("test", 9), ("planet", 11), ("c", math.inf), ("v", math.nan), ("gr", 2), ("gr", 0.5),
]


@pytest.mark.parametrize("name,value", BAD_VALUES)
def test_a_bad_option_value_raises_value_error_naming_it(tmp_path, cli, name, value):
    with pytest.raises(ValueError) as raised:
        travek5.Experiment(subtest=7, folder=tmp_path, **{name: value})
    message = str(raised.value)
    assert message.startswith(f"option {name}: "), message
    if math.isfinite(value):
        # The same reason as travek5-cli create gives.
        done = cli("create", "--subtest", 7, f"--{name}", value, "--dir", tmp_path, check=False)
        assert done.returncode == 2
        reason = message.split(": ", 2)[2]
        assert reason in done.stderr, f"{reason!r} not in {done.stderr!r}"
    assert not (tmp_path / "TRAVEK5X.CM7").exists(), "nothing written"


def test_a_speed_of_gravity_slower_than_the_bodies_need_is_refused(tmp_path, cli):
    # Below Mercury's perihelion speed the retarded positions of test 1 overflow.
    with pytest.raises(ValueError, match="not above 58.976 km/s"):
        travek5.Experiment(subtest=7, folder=tmp_path, c=50)
    assert not (tmp_path / "TRAVEK5X.CM7").exists(), "nothing written"
    done = cli("create", "--subtest", 7, "--c", 50, "--dir", tmp_path, check=False)
    assert done.returncode == 2 and "option --c: " in done.stderr, done.stderr
    travek5.Experiment(subtest=7, folder=tmp_path, c=59)


def test_an_unknown_option_and_a_test_that_cannot_start(tmp_path):
    with pytest.raises(TypeError, match="'speed'"):
        travek5.Experiment(subtest=7, folder=tmp_path, speed=1)
    with pytest.raises(ValueError, match="test 1 needs a planet"):
        travek5.Experiment(subtest=7, folder=tmp_path, planet=0)
    with pytest.raises(ValueError, match="subtest"):
        travek5.Experiment(subtest=20, folder=tmp_path)


def test_a_damaged_snapshot_raises_the_program_s_error(tmp_path, cli):
    folder = tmp_path / "d"
    experiment = travek5.Experiment(subtest=7, folder=folder, c=100000, end=10)
    experiment.run(revolutions=2)
    snapshot = folder / "TRAVEK5X.DB7"
    data = bytearray(snapshot.read_bytes())
    kept = bytes(data[: len(data) // 3])
    snapshot.write_bytes(kept)
    with pytest.raises(travek5.RunError) as raised:
        experiment.run()
    error = raised.value
    assert isinstance(error, RuntimeError)
    assert error.number > 0 and str(error.number) in error.message
    assert "TRAVEK5X.DB7" in error.message and "cannot be restored" in error.message
    assert snapshot.read_bytes() == kept, "the damaged snapshot is left as it is"
    # travek5-cli exec reports the same error number.
    done = cli("exec", "--subtest", 7, "--dir", folder, check=False)
    assert done.returncode == 1
    assert f"Run-time error {error.number}:" in done.stderr


def test_a_second_process_on_the_sub_test_is_refused(tmp_path, cli):
    folder = tmp_path / "l"
    experiment = travek5.Experiment(subtest=7, folder=folder, c=100000, end=30000)
    experiment.create()
    other = subprocess.Popen([travek5.cli_program(), "exec", "--subtest", "7", "--dir", str(folder)],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        lock = experiment.paths["lock"]
        deadline = time.monotonic() + 20
        while True:  # until the other process holds the sub test's lock
            assert time.monotonic() < deadline, "travek5-cli exec never took the lock"
            if os.path.exists(lock):
                with open(lock, "rb") as f:
                    try:
                        fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
                        fcntl.flock(f, fcntl.LOCK_UN)
                    except BlockingIOError:
                        break
            time.sleep(0.02)
        with pytest.raises(travek5.RunError) as raised:
            experiment.run()
        assert raised.value.number == 70
        assert "in use" in raised.value.message
    finally:
        other.send_signal(signal.SIGINT)
        other.wait(timeout=60)


def test_a_failed_write_raises_the_program_s_error(tmp_path, cli):
    # The command file into a folder that is a file; the records into a name that is a folder.
    (tmp_path / "file").write_text("")
    with pytest.raises(travek5.RunError) as raised:
        travek5.Experiment(subtest=7, folder=tmp_path / "file", end=1).run()
    assert raised.value.number == 76 and "TRAVEK5X.CM7 was not written" in raised.value.message
    folder = tmp_path / "w"
    experiment = travek5.Experiment(subtest=7, folder=folder, end=2)
    experiment.create()
    (folder / "TRAVEK5X.OU7").mkdir()
    with pytest.raises(travek5.RunError) as raised:
        experiment.run()
    done = cli("exec", "--subtest", 7, "--dir", folder, check=False)
    assert done.returncode == 1
    assert f"Run-time error {raised.value.number}:" in done.stderr
    with pytest.raises(travek5.RunError, match="no revolution record file|cannot read"):
        travek5.Experiment(subtest=7, folder=tmp_path / "none").records()


def test_two_threads_on_one_sub_test_are_kept_apart(tmp_path):
    # A run in another thread (the interpreter is free while it steps) holds the sub test; a
    # second run of it here is refused like a second process, and a run of another sub test
    # goes on beside it.
    options = {"c": 100000, "end": 400}
    started, stop = threading.Event(), threading.Event()
    errors = []

    def progress(info):
        started.set()
        if stop.is_set():
            raise RuntimeError("stopped by the test")

    def background():
        try:
            travek5.Experiment(subtest=7, folder=tmp_path, **options).run(
                progress=progress, progress_interval=0.01)
        except RuntimeError as error:
            errors.append(error)

    thread = threading.Thread(target=background)
    thread.start()
    try:
        assert started.wait(30), "the background run never reported progress"
        with pytest.raises(travek5.RunError) as raised:
            travek5.Experiment(subtest=7, folder=tmp_path, **options).run()
        assert raised.value.number == 70 and "another thread" in raised.value.message
        beside = travek5.Experiment(subtest=8, folder=tmp_path, end=1).run()
        assert beside["finished"]
    finally:
        stop.set()
        thread.join(60)
    assert [str(e) for e in errors] == ["stopped by the test"]
