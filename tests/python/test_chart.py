# SPDX-License-Identifier: GPL-3.0-or-later
"""Charts: made by the plot program as PNG bytes or SVG text; the matplotlib plot of the
apsides from the DataFrame."""

import subprocess

import pytest

import travek5


def plot_available():
    done = subprocess.run([travek5.cli_program(), "plot", "--help"], capture_output=True)
    return done.returncode == 0


@pytest.fixture(scope="module")
def experiment(tmp_path_factory):
    e = travek5.Experiment(subtest=7, folder=tmp_path_factory.mktemp("chart"), c=100000, end=4)
    e.run()
    return e


@pytest.mark.skipif(not plot_available(), reason="travek5-cli has no plot subcommand (no Qt)")
def test_chart_as_png_bytes_and_svg_text(experiment):
    png = travek5.chart(experiment, width=400, height=300)
    assert png.format == "png" and png.data.startswith(b"\x89PNG\r\n\x1a\n")
    assert png._repr_png_() == png.data and png._repr_svg_() is None
    # Width and height in the PNG header.
    assert int.from_bytes(png.data[16:20], "big") == 400
    assert int.from_bytes(png.data[20:24], "big") == 300
    svg = travek5.chart(experiment, format="svg")
    assert isinstance(svg.data, str) and "<svg" in svg.data


def test_a_chart_of_a_sub_test_without_records_is_a_run_error(tmp_path):
    empty = travek5.Experiment(subtest=7, folder=tmp_path)
    with pytest.raises((travek5.RunError, ValueError)):
        travek5.chart(empty)
    with pytest.raises(ValueError, match="format"):
        travek5.chart(empty, format="gif")


def test_matplotlib_plot_of_the_turn_and_rates(experiment):
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    ax = travek5.plot_apsides(experiment.apsides())
    table = experiment.apsides().table
    lines = ax.get_lines() + ax.right_ax.get_lines() if hasattr(ax, "right_ax") else ax.get_lines()
    assert list(lines[0].get_xdata()) == list(table["time_years"])
    assert list(lines[0].get_ydata()) == list(table["turn_arcsec"])
    assert ax.get_ylabel() == "turn [arcsec]"
