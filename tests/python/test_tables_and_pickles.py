"""The module as notebooks use it: hits and primers as pandas tables and as
pickles, the table's columns of a scheme, the CLI's same-pool and tail
options, and type stubs and docstrings that match the calls."""

import ast
import os
import pickle
import re
import subprocess
import sys
import warnings

import pytest

import vantrel

CLI = os.environ["VANTREL_CLI"]
FIXTURES = os.environ["VANTREL_FIXTURES"]
SCHEME = os.path.join(FIXTURES, "pools", "wnv_400.bed")  # 76 primers in two pools
PANEL = os.path.join(FIXTURES, "scale", "ncov2019_v3.txt")
STUBS = os.path.join(os.path.dirname(vantrel.__file__), "vantrel.pyi")
TAIL = "ACACTCTTTCCCTACACGACGCTCTTCCGATCT"


def cli(*args):
    return subprocess.run([CLI, *args], capture_output=True, check=True).stdout


@pytest.fixture(scope="module")
def scheme():
    return vantrel.read_primers(SCHEME)


def test_hits_make_a_dataframe_with_named_columns(scheme):
    pd = pytest.importorskip("pandas")
    hits = vantrel.dimer_screen(scheme, threshold=5)
    assert len(hits) > 10
    table = pd.DataFrame(hits)
    assert list(table.columns) == list(vantrel.Hit._fields)
    assert [tuple(row) for row in table.itertuples(index=False)] == list(hits)
    pd.testing.assert_frame_equal(hits.to_pandas(), table)
    empty = vantrel.dimer_screen(scheme, threshold=40).to_pandas()
    assert list(empty.columns) == list(vantrel.Hit._fields) and len(empty) == 0


def test_primers_make_a_dataframe_of_the_table_columns(scheme):
    pd = pytest.importorskip("pandas")
    table = scheme.to_pandas()
    assert list(table.columns) == ["name", "sequence", "pool", "amplicon", "reference", "start", "end", "strand"]
    assert table["name"].tolist() == scheme.names and table["start"].tolist() == scheme.starts


def test_pandas_is_imported_only_when_a_table_is_asked_for():
    script = """
import sys, vantrel
hits = vantrel.dimer_screen(["ACGTACGTAC", "GTACGTACGT"], threshold=3)
list(hits), vantrel.report(hits), hits.tsv()
assert "pandas" not in sys.modules, "imported with the module"
sys.modules["pandas"] = None  # as where pandas is not installed
try:
    hits.to_pandas()
except ImportError as e:
    print(e)
"""
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert "to_pandas() needs pandas" in done.stdout


def test_primers_carry_the_scheme_columns(scheme):
    rows = [line.rstrip("\n").split("\t") for line in open(SCHEME)]
    assert scheme.names == [r[3] for r in rows]
    assert scheme.references == [r[0] for r in rows]
    assert scheme.starts == [int(r[1]) for r in rows] and scheme.ends == [int(r[2]) for r in rows]
    assert scheme.pools == [r[4] for r in rows] and scheme.strands == [r[5] for r in rows]
    assert scheme.amplicons == [None] * len(rows)  # a BED file has no amplicon column
    listed = vantrel.read_primers(PANEL)
    for column in (listed.pools, listed.amplicons, listed.references, listed.starts, listed.ends, listed.strands):
        assert column == [None] * len(listed)


@pytest.mark.parametrize(
    "kind,kwargs,options",
    [
        ("dimer", dict(threshold=5, within_pools=True), ["-t", "5", "--within-pools"]),
        ("dimer", dict(threshold=None, max_dg=-6, within_pools=True), ["--max-dg=-6", "--within-pools"]),
        ("dimer", dict(threshold=9, tail_left=TAIL, tail_right="GTGACTGGAG"),
         ["-t", "9", "--tail-left", TAIL, "--tail-right", "GTGACTGGAG"]),
        ("hairpin", dict(threshold=4, tail_left=TAIL), ["-t", "4", "--tail-left", TAIL]),
    ],
)
def test_same_pool_runs_and_tails_are_the_cli_options(scheme, kind, kwargs, options):
    run = vantrel.dimer_screen if kind == "dimer" else vantrel.hairpin_screen
    hits = run(scheme, **kwargs)
    assert len(hits) > 0
    assert vantrel.report(hits, header="save-data").encode() == cli(kind, SCHEME, "--header", "save-data", *options)
    assert hits.tsv().encode() == cli(kind, SCHEME, "--format", "tsv", *options)
    assert hits.json().encode() == cli(kind, SCHEME, "--format", "json", *options)


def test_a_same_pool_run_compares_fewer_pairs_and_keeps_its_hits(scheme):
    whole = vantrel.dimer_screen(scheme, threshold=5)
    within = vantrel.dimer_screen(scheme, threshold=5, within_pools=True)
    assert within.comparisons < whole.comparisons
    pool = dict(zip(scheme.names, scheme.pools))
    assert list(within) == [h for h in whole if pool[h.first_name] == pool[h.second_name]]


@pytest.mark.parametrize("tail", ["ACGT-TT", "ACG T"])
def test_a_tail_that_is_not_bases_is_refused(scheme, tail):
    with pytest.raises(vantrel.Error, match="tail_left"):
        vantrel.dimer_screen(scheme, tail_left=tail)


@pytest.mark.parametrize(
    "kind,kwargs",
    [
        ("dimer", dict(threshold=5, within_pools=True, tail_left=TAIL, salt="0.05", ct=0)),
        ("dimer", dict(threshold=None, max_dg=-5, min_tm=-20, three_prime_only=True)),
        ("hairpin", dict(threshold=3, degenerate="worst-case", temp=60)),
        ("dimer", dict(threshold=5, mg=1.5, dntp=0.2)),
    ],
)
def test_hits_and_primers_pickle(scheme, kind, kwargs):
    run = vantrel.dimer_screen if kind == "dimer" else vantrel.hairpin_screen
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # ct=0 is replaced, with a warning
        hits = run(scheme, **kwargs)
    back = pickle.loads(pickle.dumps(hits))
    assert len(hits) > 0 and list(back) == list(hits)
    assert (back.screen, back.comparisons, back.conditions) == (hits.screen, hits.comparisons, hits.conditions)
    assert vantrel.report(back, header="save-data") == vantrel.report(hits, header="save-data")
    assert back.tsv() == hits.tsv() and back.json() == hits.json()
    assert pickle.loads(pickle.dumps(hits[0])) == hits[0]
    primers = pickle.loads(pickle.dumps(scheme))
    for column in ("names", "sequences", "file_name", "pools", "amplicons", "references", "starts", "ends", "strands"):
        assert getattr(primers, column) == getattr(scheme, column), column
    assert list(vantrel.dimer_screen(primers, threshold=5, within_pools=True)) == list(
        vantrel.dimer_screen(scheme, threshold=5, within_pools=True))


def test_a_broken_pickle_is_refused():
    hits = vantrel.dimer_screen(["ACGTACGTAC", "GTACGTACGT"], threshold=3)
    state = hits.__getstate__()
    broken = list(state[1][0])
    broken[1] = 7  # a primer the panel does not hold
    state = (state[0], [tuple(broken)], *state[2:])
    with pytest.raises(ValueError, match="does not hold"):
        vantrel.Hits.__new__(vantrel.Hits).__setstate__(state)


def _signature(function):
    """Parameter names and default texts from a pybind11 docstring's first line."""
    line = function.__doc__.splitlines()[0]
    params = re.match(r"\w+\((.*)\) ->", line).group(1)
    out = []
    for part in re.split(r", (?=\w+:)", params):
        name, _, rest = part.partition(": ")
        default = rest.partition(" = ")[2] or None
        out.append((name, default))
    return out


FUNCTIONS = [
    "read_primers",
    "dimer_screen",
    "hairpin_screen",
    "matrix",
    "pools",
    "report",
    "duplex",
    "duplexes",
    "folds",
]


@pytest.mark.parametrize("name", FUNCTIONS)
def test_each_docstring_names_the_arguments_of_its_own_call(name):
    every = {p for f in FUNCTIONS for p, _ in _signature(getattr(vantrel, f))[1:]}
    own = {p for p, _ in _signature(getattr(vantrel, name))[1:]}
    text = "\n".join(getattr(vantrel, name).__doc__.splitlines()[1:])
    # An option of vantrel-cli (--within-pools) is not an argument (pools).
    named = {p for p in every if re.search(rf"(?<![\w-]){p}\b", text)}
    assert named == own


def test_the_stubs_match_the_module():
    tree = ast.parse(open(STUBS).read())
    stubs = {node.name: node for node in tree.body if isinstance(node, (ast.FunctionDef, ast.ClassDef))}
    for name in FUNCTIONS:
        args = stubs[name].args
        defaults = [None] * (len(args.args) - len(args.defaults)) + [ast.unparse(d) for d in args.defaults]
        stubbed = [(a.arg, d) for a, d in zip(args.args, defaults)]
        runtime = [(p, d) for p, d in _signature(getattr(vantrel, name))]
        assert [p for p, _ in stubbed] == [p for p, _ in runtime], name
        # pybind11 writes a default as its repr, ast.unparse as the source wrote it
        assert [d for _, d in stubbed] == [None if d is None else ast.unparse(ast.parse(d, mode="eval").body) for _, d in runtime], name
    for row in ("Hit", "DuplexResult", "Duplex", "Fold"):
        fields = [n.target.id for n in stubs[row].body if isinstance(n, ast.AnnAssign)]
        assert fields == list(getattr(vantrel, row)._fields), row
    for cls in ("Primers", "Hits"):
        stubbed = {n.name for n in stubs[cls].body if isinstance(n, ast.FunctionDef) and not n.name.startswith("_")}
        public = {n for n in dir(getattr(vantrel, cls)) if not n.startswith("_")}
        assert stubbed == public, cls
    names = {n for n in dir(vantrel) if not n.startswith("_")}
    values = {n.target.id for n in tree.body if isinstance(n, ast.AnnAssign)}  # vantrel.default
    assert names <= set(stubs) | values | {"__version__"}, names - set(stubs) - values


V3_START = os.path.join(FIXTURES, "pools", "ncov_v3_20.tsv")  # 16 tiling amplicons, no places


def test_pools_is_the_cli_split(scheme):
    split = vantrel.pools(scheme, pools=3, iterations=3000, seed=5, threads=2)
    table = cli("pools", SCHEME, "--pools", "3", "--iterations", "3000", "--seed", "5", "--threads", "2")
    assert split["pools"] == [int(line.split("\t")[4]) for line in table.decode().splitlines()]
    summary = split["summary"]
    assert (summary["primers"], summary["amplicons"], summary["note"]) == (76, 38, None)
    assert sum(p["amplicons"] for p in summary["pools"]) == 38
    assert len(split["amplicon_pools"]) == len(split["amplicons"]) == 38


def test_pools_without_coordinates_warns_and_tiling_keeps_neighbours_apart():
    panel = vantrel.read_primers(V3_START)
    with pytest.warns(UserWarning, match="no amplicon has coordinates.*tiling=True"):
        blind = vantrel.pools(panel, pools=2, iterations=2000, threads=1)
    assert blind["summary"]["overlapping_pairs"] == 0
    assert "cannot be known" in blind["summary"]["note"]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        tiled = vantrel.pools(panel, pools=2, iterations=2000, threads=1, tiling=True)
    assert tiled["summary"]["overlaps_by_tiling"] == 15
    by_number = {int(name.split("_")[1]): pool for name, pool in zip(tiled["amplicons"], tiled["amplicon_pools"])}
    assert all(by_number[n] != by_number[n + 1] for n in range(1, 16))


@pytest.mark.parametrize(
    "kwargs, words",
    [
        (dict(pools=0), "pools: expected 1 to 1000"),
        (dict(pools=1001), "pools: expected 1 to 1000"),
        (dict(pools=2, max_size=-1), "max_size: expected"),
        (dict(pools=2, rank_by="tm"), "rank_by: expected"),
        (dict(pools=2, time=0), "time: expected"),
        (dict(pools=2, threshold="x"), "threshold is not a number"),
    ],
)
def test_pools_refuses_bad_options(scheme, kwargs, words):
    with pytest.raises(ValueError, match=words):
        vantrel.pools(scheme, **kwargs)


def test_the_labelled_matrix_tells_no_hit_from_never_compared(scheme):
    labelled = vantrel.matrix(scheme, threshold=4, within_pools=True, labelled=True)
    lines = [line.split("\t") for line in cli("matrix", SCHEME, "-t", "4", "--within-pools").decode().splitlines()]
    assert labelled.names == lines[0][1:] == scheme.names
    n = len(scheme)
    cells = [[labelled[r, c] for c in range(n)] for r in range(n)]
    # The CLI's NA is None, its empty cell NaN, its score the value.
    expected = [[None if cell == "NA" else float(cell) if cell else "nan" for cell in line[1:]] for line in lines[1:]]
    assert [["nan" if v is not None and v != v else v for v in row] for row in cells] == expected
    assert any(None in row for row in cells) and any("nan" in row for row in expected)
    assert [[bool(b) for b in row] for row in labelled.compared] == [[v is not None for v in row] for row in cells]
    # Without within_pools every pair was compared.
    assert labelled.compared.sum() < n * n == vantrel.matrix(scheme, threshold=4, labelled=True).compared.sum()
    pd = pytest.importorskip("pandas")
    frame = labelled.to_pandas()
    assert list(frame.index) == list(frame.columns) == scheme.names
    assert frame.iloc[0, 2] is None and frame.iloc[0, 0] != frame.iloc[0, 0]


def test_the_matrix_of_free_energies_is_the_lowest_of_each_pair(scheme):
    hits = vantrel.dimer_screen(scheme, threshold=5)
    values = vantrel.matrix(scheme, threshold=5, value="dg")
    lowest = {}
    for h in hits:
        for key in ((h.first_index - 1, h.second_index - 1), (h.second_index - 1, h.first_index - 1)):
            lowest[key] = min(lowest.get(key, float("inf")), h.delta_g)
    assert {(int(r), int(c)) for r, c in zip(*(values == values).nonzero())} == set(lowest)
    assert all(values[r, c] == numpy_float32(v) for (r, c), v in lowest.items())
    with pytest.raises(ValueError, match="value: expected"):
        vantrel.matrix(scheme, value="tm")


def numpy_float32(value):
    import numpy

    return numpy.float32(value)
