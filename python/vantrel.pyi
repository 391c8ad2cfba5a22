"""Type stubs of the vantrel module: primer-dimer and hairpin screens of
whole primer panels."""

import os
from typing import Any, Dict, Iterator, List, NamedTuple, Optional, Sequence, Tuple, Union, overload

import numpy
import numpy.typing

__version__: str

class Error(ValueError):
    """A failure of the screening core: its message names what is wrong (the
    file, the line, the value); `code` is the core's error code."""

    code: int

class Hit(NamedTuple):
    """One hit of a screen: the columns of the TSV export, as a named tuple."""

    first_index: int
    first_name: str
    second_index: int
    second_name: str
    kind: str
    offset: int
    matches: int
    score: int
    tm: float
    delta_g: float
    paired: str
    three_prime_end: bool

class DuplexResult(NamedTuple):
    """The most stable structure of two strands: duplex()'s answer."""

    dg: Optional[float]  # kcal/mol at temp; None without a structure
    tm: Optional[float]  # degrees Celsius at ct
    structure: Optional[str]  # the drawing's lines joined by ';'

class Duplex(NamedTuple):
    """One pair's most stable structure: a row of vantrel-cli duplexes."""

    first_name: str
    second_name: str
    dg: Optional[float]
    tm: Optional[float]
    structure: Optional[str]

class Fold(NamedTuple):
    """One primer's most stable hairpin: a row of vantrel-cli folds."""

    name: str
    dg: Optional[float]
    tm: Optional[float]
    structure: Optional[str]

PrimerItems = Union[
    "Primers",
    Sequence[str],
    Sequence[Tuple[str, str]],
    Dict[str, str],
]
Number = Union[int, float, str]

class Primers:
    """A primer panel: names and sequences in list order, with the table's
    columns. Made by read_primers() or from a list of sequences or (name,
    sequence) pairs."""

    def __init__(self, items: PrimerItems) -> None: ...
    def __len__(self) -> int: ...
    def __getitem__(self, index: int) -> Tuple[str, str]: ...
    @property
    def names(self) -> List[str]: ...
    @property
    def sequences(self) -> List[str]: ...
    @property
    def file_name(self) -> str: ...
    @property
    def pools(self) -> List[Optional[str]]: ...
    @property
    def amplicons(self) -> List[Optional[str]]: ...
    @property
    def references(self) -> List[Optional[str]]: ...
    @property
    def starts(self) -> List[Optional[int]]: ...
    @property
    def ends(self) -> List[Optional[int]]: ...
    @property
    def strands(self) -> List[Optional[str]]: ...
    def to_pandas(self) -> Any: ...  # a pandas.DataFrame

class Hits:
    """The hits of one screen in report order: a sequence of vantrel.Hit, with
    the run's counts and conditions."""

    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: int) -> Hit: ...
    @overload
    def __getitem__(self, index: slice) -> List[Hit]: ...
    def __iter__(self) -> Iterator[Hit]: ...
    @property
    def screen(self) -> str: ...
    @property
    def comparisons(self) -> int: ...
    @property
    def primers(self) -> Primers: ...
    @property
    def conditions(self) -> Dict[str, str]: ...
    def tsv(self) -> str: ...
    def json(self) -> str: ...
    def to_pandas(self) -> Any: ...  # a pandas.DataFrame

class Default:
    """A keyword left at its default: vantrel-cli's default for the same option."""

default: Default

def read_primers(
    path: Union[str, os.PathLike], format: str = "auto", max_primers: int = 10000000
) -> Primers: ...
def dimer_screen(
    primers: PrimerItems,
    threshold: Union[Number, None, Default] = default,
    salt: Union[Number, Default] = default,
    ct: Union[Number, Default] = default,
    temp: Union[Number, Default] = default,
    threads: int = 0,
    engine: str = "fast",
    max_dg: Optional[Number] = None,
    min_tm: Optional[Number] = None,
    three_prime_only: bool = False,
    degenerate: str = "off",
    within_pools: bool = False,
    tail_left: str = "",
    tail_right: str = "",
    three_prime_within: Optional[int] = None,
    hide_tail_only: bool = False,
    mg: Union[Number, Default] = default,
    dntp: Union[Number, Default] = default,
) -> Hits: ...
def hairpin_screen(
    primers: PrimerItems,
    threshold: Union[Number, None, Default] = default,
    salt: Union[Number, Default] = default,
    ct: Union[Number, Default] = default,
    temp: Union[Number, Default] = default,
    engine: str = "fast",
    max_dg: Optional[Number] = None,
    min_tm: Optional[Number] = None,
    three_prime_only: bool = False,
    degenerate: str = "off",
    tail_left: str = "",
    tail_right: str = "",
    three_prime_within: Optional[int] = None,
    hide_tail_only: bool = False,
    mg: Union[Number, Default] = default,
    dntp: Union[Number, Default] = default,
) -> Hits: ...
class LabelledMatrix:
    """The matrix with the primers' names on both axes, from
    matrix(..., labelled=True)."""

    @property
    def names(self) -> List[str]: ...
    @property
    def values(self) -> numpy.typing.NDArray[numpy.float32]: ...  # NaN: no hit or not compared
    @property
    def compared(self) -> numpy.typing.NDArray[numpy.bool_]: ...
    def __len__(self) -> int: ...
    # The value, NaN for a pair without a hit, None for a pair never compared.
    def __getitem__(self, cell: Tuple[int, int]) -> Optional[float]: ...
    def to_pandas(self) -> Any: ...  # a pandas.DataFrame of object cells

def matrix(
    primers: PrimerItems,
    threshold: Union[Number, None, Default] = default,
    threads: int = 0,
    engine: str = "fast",
    degenerate: str = "off",
    tail_left: str = "",
    tail_right: str = "",
    within_pools: bool = False,
    value: str = "score",
    labelled: bool = False,
    salt: Union[Number, Default] = default,
    ct: Union[Number, Default] = default,
    temp: Union[Number, Default] = default,
) -> Union[numpy.typing.NDArray[numpy.float32], LabelledMatrix]: ...
def pools(
    primers: PrimerItems,
    pools: int,
    max_size: int = 0,
    keep_pools: bool = False,
    tiling: bool = False,
    time: float = 60.0,
    iterations: int = 0,
    seed: int = 1,
    threads: int = 0,
    rank_by: str = "score",
    threshold: Union[Number, Default] = default,
    salt: Union[Number, Default] = default,
    temp: Union[Number, Default] = default,
    engine: str = "fast",
) -> Dict[str, Any]: ...
def report(hits: Hits, header: Optional[str] = None) -> str: ...
def duplex(
    seq1: str,
    seq2: str,
    mode: str = "any",
    salt: Union[Number, Default] = default,  # Na+, mol/L
    mg: Union[Number, Default] = default,  # Mg2+, mmol/L
    dntp: Union[Number, Default] = default,  # dNTP, mmol/L
    ct: Union[Number, Default] = default,  # micromolar
    temp: Union[Number, Default] = default,  # degrees Celsius
) -> DuplexResult: ...
def duplexes(
    primers: PrimerItems,
    mode: str = "any",
    max_dg: Optional[Number] = None,
    within_pools: bool = False,
    salt: Union[Number, Default] = default,
    mg: Union[Number, Default] = default,
    dntp: Union[Number, Default] = default,
    ct: Union[Number, Default] = default,
    temp: Union[Number, Default] = default,
    threads: int = 0,
    tail_left: str = "",
    tail_right: str = "",
) -> List[Duplex]: ...
def folds(
    primers: PrimerItems,
    max_dg: Optional[Number] = None,
    salt: Union[Number, Default] = default,
    mg: Union[Number, Default] = default,
    dntp: Union[Number, Default] = default,
    ct: Union[Number, Default] = default,
    temp: Union[Number, Default] = default,
    threads: int = 0,
    tail_left: str = "",
    tail_right: str = "",
) -> List[Fold]: ...
