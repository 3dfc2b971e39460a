# SPDX-License-Identifier: GPL-3.0-or-later
"""Shared helpers of the Python module's tests: the travek5-cli program of the same build and
its outputs read back exactly."""

import csv
import io
import json
import math
import os
import subprocess

import pytest

import travek5


@pytest.fixture(scope="session")
def cli():
    """Runs travek5-cli with an argument list; returns the finished process."""
    program = travek5.cli_program()

    def run(*args, check=True):
        done = subprocess.run([program, *map(str, args)], capture_output=True, text=True)
        if check and done.returncode != 0:
            raise AssertionError(f"travek5-cli {' '.join(map(str, args))} exited with "
                                 f"{done.returncode}:\n{done.stderr}")
        return done

    return run


def cli_records(cli, folder, subtest):
    """travek5-cli records --csv: the header and the rows as floats (exact: %.17g)."""
    text = cli("records", "--subtest", subtest, "--csv", "--dir", folder).stdout
    rows = list(csv.reader(io.StringIO(text)))
    return rows[0], [[float(v) for v in row] for row in rows[1:]]


def cli_apsides(cli, folder, subtest, body=1):
    """travek5-cli apsides --json, parsed."""
    text = cli("apsides", "--subtest", subtest, "--body", body, "--json", "--dir", folder).stdout
    return json.loads(text)


def same_number(a, b):
    """Equal bits, NaN equal to NaN (JSON null, an empty CSV cell)."""
    if a is None:
        a = math.nan
    if b is None:
        b = math.nan
    if isinstance(a, str) or isinstance(b, str):
        return a == b
    a, b = float(a), float(b)
    return (math.isnan(a) and math.isnan(b)) or a == b
