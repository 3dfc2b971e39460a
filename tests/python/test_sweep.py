# SPDX-License-Identifier: GPL-3.0-or-later
"""A sweep from Python against travek5-cli sweep: the same points and the same summary."""

import pandas as pd
import pytest

import travek5


def test_a_sweep_from_python_equals_the_cli_s_point_for_point(tmp_path, cli):
    cli("sweep", "--out", tmp_path / "cli", "--c", "0,100000", "--end", 3, "--jobs", 2)
    cli_summary = pd.read_csv(tmp_path / "cli" / "summary.csv")
    made = travek5.sweep(tmp_path / "py", c=[0, 100000], end=3, jobs=2)
    summary = made.collect()
    assert list(made.manifest["c"]) == [0, 100000]
    assert list(summary.columns) == list(cli_summary.columns)
    assert len(summary) == 2 and list(summary["status"]) == ["done", "done"]
    # Every column but the point folders (which differ by the sweep folder) equal, NaN for NaN.
    columns = [c for c in summary.columns if c != "folder"]
    pd.testing.assert_frame_equal(summary[columns], cli_summary[columns], check_exact=True)


def test_collect_with_a_baseline_and_the_emitted_job_files(tmp_path):
    travek5.sweep(tmp_path / "s", c=[0, 100000], end=2, jobs=2)
    summary = travek5.collect(tmp_path / "s", baseline={"c": 0})
    assert "rate_diff_arcsec_per_century" in summary.columns
    assert summary.loc[summary["c"] == 0, "rate_diff_arcsec_per_century"].iloc[0] == 0
    emitted = travek5.sweep(tmp_path / "e", emit="slurm", c=[0, 100000], end=2)
    assert (tmp_path / "e" / "sweep.sbatch").is_file()
    assert len(emitted.manifest) == 2
    travek5.sweep(tmp_path / "g", emit="parallel", c=[0, 100000], end=2)
    assert len((tmp_path / "g" / "jobs.txt").read_text().splitlines()) == 2


def test_sweep_usage_errors_are_value_errors(tmp_path):
    with pytest.raises(ValueError, match="--dt"):
        travek5.sweep(tmp_path / "bad", dt=[0, 50], end=2)
    with pytest.raises(ValueError, match="emit"):
        travek5.sweep(tmp_path / "bad", emit="cloud", c=0)


def test_a_table_of_points_equals_the_cli_s_sweeps_of_each_point(tmp_path, cli):
    points = pd.DataFrame({"c": [0, 100000], "dt": [50, 100]})
    made = travek5.sweep_table(tmp_path / "t", points.assign(end=2), jobs=2)
    summary = made.collect()
    assert list(summary["row"]) == [1, 2]
    assert list(summary["folder"]) == ["row001/p001", "row002/p001"]
    assert list(summary["c"]) == [0, 100000] and list(summary["dt"]) == [50, 100]
    for k, point in enumerate(points.to_dict("records")):
        folder = tmp_path / f"cli{k}"
        cli("sweep", "--out", folder, "--c", point["c"], "--dt", point["dt"], "--end", 2)
        expected = pd.read_csv(folder / "summary.csv")
        columns = [c for c in expected.columns if c not in ("folder", "point")]
        got = summary.iloc[[k]][columns].reset_index(drop=True)
        pd.testing.assert_frame_equal(got, expected[columns], check_exact=True)
    emitted = travek5.sweep_table(tmp_path / "e", [{"c": 0, "end": 1}, {"c": 100, "end": 1}],
                                  emit="parallel")
    lines = (tmp_path / "e" / "jobs.txt").read_text().splitlines()
    assert len(lines) == 2 and "row001/p001" in lines[0] and "row002/p001" in lines[1]
    assert emitted.folder == str(tmp_path / "e")
    with pytest.raises(ValueError, match="baseline"):
        travek5.collect(tmp_path / "t", baseline={"c": 0})


def test_a_sweep_over_a_table_of_points_runs_here_or_is_emitted_for_slurm(tmp_path, cli):
    points = pd.DataFrame({"c": [0, 300000], "v": [0, 10]})
    made = travek5.sweep(tmp_path / "p", points=points, end=2, jobs=2)
    cli("sweep", "--out", tmp_path / "cli", "--points", tmp_path / "p-points.csv", "--end", 2,
        "--jobs", 2)
    summary, expected = made.collect(), pd.read_csv(tmp_path / "cli" / "summary.csv")
    assert list(summary["c"]) == [0, 300000] and list(summary["v"]) == [0, 10]
    columns = [c for c in summary.columns if c != "folder"]
    pd.testing.assert_frame_equal(summary[columns], expected[columns], check_exact=True)
    emitted = travek5.sweep(tmp_path / "s", points=points, end=2, emit="slurm")
    assert (tmp_path / "s" / "sweep.sbatch").is_file()
    assert list(emitted.manifest["c"]) == [0, 300000]
    with pytest.raises(ValueError, match="point 2"):
        travek5.sweep(tmp_path / "bad", points=[{"c": 0}, {"v": 1}], end=2)
