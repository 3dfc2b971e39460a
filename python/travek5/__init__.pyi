# SPDX-License-Identifier: GPL-3.0-or-later
# Type stubs of the travek5 package (the pure-Python part and what it re-exports of _travek5).
import os
from dataclasses import dataclass
from typing import Any, Callable, Mapping, Sequence

import pandas

__version__: str

class RunError(RuntimeError):
    """A run-time error of the program: its number and message."""

    number: int
    message: str

def parameters() -> list[dict[str, Any]]: ...
def record_fields() -> list[dict[str, str]]: ...
def cli_program() -> str: ...

class Experiment:
    def __init__(
        self,
        subtest: int = 7,
        folder: str | os.PathLike[str] | None = None,
        database: int = 0,
        **options: float,
    ) -> None: ...
    @property
    def subtest(self) -> int: ...
    @property
    def database(self) -> int: ...
    @property
    def folder(self) -> str: ...
    @property
    def command(self) -> dict[str, float]: ...
    @property
    def steps_per_revolution(self) -> float: ...
    @property
    def paths(self) -> dict[str, str]: ...
    def create(self) -> None: ...
    def run(
        self,
        *,
        steps: float | None = None,
        revolutions: float | None = None,
        years: float | None = None,
        progress: Callable[[dict[str, float]], None] | None = None,
        progress_interval: float = 0.5,
    ) -> dict[str, Any]: ...
    def records(self) -> pandas.DataFrame: ...
    def apsides(self, body: int = 1) -> Apsides: ...
    def state(self) -> dict[str, Any]: ...

@dataclass
class Apsides:
    body: int
    table: pandas.DataFrame
    summary: dict[str, float | str | bool]
    parameters: dict[str, Any] = ...
    problem: str = ...

@dataclass
class Sweep:
    folder: str
    arguments: list[str]
    output: str = ...
    @property
    def manifest(self) -> pandas.DataFrame: ...
    def sweep_table(
    folder: str | os.PathLike[str],
    points: pandas.DataFrame | Sequence[Mapping[str, float]],
    *,
    jobs: int | None = None,
    emit: str = "local",
    body: int | None = None,
    subtest: int | None = None,
    database: int | None = None,
) -> Sweep: ...
def collect(
        self, body: int | None = None, baseline: Mapping[str, float] | None = None
    ) -> pandas.DataFrame: ...

def sweep(
    folder: str | os.PathLike[str],
    *,
    jobs: int | None = None,
    emit: str = "local",
    body: int | None = None,
    subtest: int | None = None,
    database: int | None = None,
    points: Any = None,
    **option_lists: float | Sequence[float],
) -> Sweep: ...
def collect(
    folder: str | os.PathLike[str],
    *,
    body: int | None = None,
    baseline: Mapping[str, float] | None = None,
) -> pandas.DataFrame: ...

class Chart:
    data: bytes | str
    format: str
    def __init__(self, data: bytes | str, format: str) -> None: ...
    def save(self, path: str | os.PathLike[str]) -> None: ...

def chart(
    experiment: Experiment,
    body: int = 1,
    *,
    format: str = "png",
    width: int | None = None,
    height: int | None = None,
) -> Chart: ...
def sweep_chart(
    folder: str | os.PathLike[str],
    x: str,
    *,
    format: str = "png",
    width: int | None = None,
    height: int | None = None,
) -> Chart: ...
def plot_apsides(apsides: Apsides, ax: Any = None) -> Any: ...
