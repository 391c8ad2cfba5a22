"""The complete duplex estimate from Python: the rows of vantrel-cli duplexes
and folds, the peer's values for fixed pairs, and bad arguments."""

import csv
import os
import subprocess
import sys

import pytest

import vantrel

CLI = os.environ["VANTREL_CLI"]
FIXTURES = os.environ["VANTREL_FIXTURES"]
# 40 primers of two pools.
PANEL = os.path.join(FIXTURES, "pools", "ncov_v3_20.tsv")
PEER_VALUES = os.path.join(FIXTURES, "thermo", "ntthal_values.tsv")
# The peer's conditions: 50 mM Na+, 0.25 uM.
PEER = {"salt": "0.05", "ct": "0.25"}


def cli_rows(command, *options):
    done = subprocess.run([CLI, command, PANEL, *options], capture_output=True, check=True)
    lines = done.stdout.decode().splitlines()
    return [line.split("\t") for line in lines[1:]]


def written(value, decimals):
    if value is None:
        return ""
    text = f"{value:.{decimals}f}"
    return text[1:] if float(text) == 0 and text.startswith("-") else text


def as_written(row):
    """A Python row as the CLI's TSV writes it: dg two decimals, tm one."""
    *names, dg, tm, structure = row
    return [*names, written(dg, 2), written(tm, 1), structure or ""]


@pytest.fixture(scope="module")
def panel():
    return vantrel.read_primers(PANEL)


# (call, keywords, the CLI command and its options): the modes, the cut-off
# (none, one between values, one no row reaches), the same-pool pairs, and
# other conditions with Mg2+ and dNTP.
RUNS = [
    ("duplexes", {}, ["duplexes"]),
    ("duplexes", {"mode": "end"}, ["duplexes", "--mode", "end"]),
    ("duplexes", {"max_dg": -6}, ["duplexes", "--max-dg", "-6"]),
    ("duplexes", {"mode": "end", "max_dg": "-4.5"}, ["duplexes", "--mode", "end", "--max-dg", "-4.5"]),
    ("duplexes", {"max_dg": -40}, ["duplexes", "--max-dg", "-40"]),
    ("duplexes", {"within_pools": True}, ["duplexes", "--within-pools"]),
    ("duplexes", {"within_pools": True, "max_dg": -5}, ["duplexes", "--within-pools", "--max-dg", "-5"]),
    (
        "duplexes",
        {"mg": 1.5, "dntp": 0.2, "salt": 0.05, "ct": 0.25, "temp": 60},
        ["duplexes", "--mg", "1.5", "--dntp", "0.2", "--salt", "0.05", "--ct", "0.25", "--temp", "60"],
    ),
    (
        "duplexes",
        {"threads": 2, "tail_left": "GGCCA", "tail_right": "TTGGCC", "max_dg": -7},
        ["duplexes", "--threads", "2", "--tail-left", "GGCCA", "--tail-right", "TTGGCC", "--max-dg", "-7"],
    ),
    ("duplexes", {"threads": 1, "tail_right": "gcgcgc"}, ["duplexes", "--tail-right", "gcgcgc"]),
    ("folds", {}, ["folds"]),
    ("folds", {"threads": 3, "tail_left": "GCGCGCAT"}, ["folds", "--tail-left", "GCGCGCAT"]),
    ("folds", {"max_dg": 0}, ["folds", "--max-dg", "0"]),
    ("folds", {"mg": "3", "temp": "25"}, ["folds", "--mg", "3", "--temp", "25"]),
]


@pytest.mark.parametrize("call,kwargs,command", RUNS)
def test_rows_are_the_cli_tsv(panel, call, kwargs, command):
    rows = getattr(vantrel, call)(panel, **kwargs)
    expected = cli_rows(*command)
    if kwargs.get("within_pools"):
        expected = [row[:-2] for row in expected]  # the pool columns
    assert [as_written(row) for row in rows] == expected
    # The same panel as a plain list of pairs gives the same rows.
    pairs = list(zip(panel.names, panel.sequences))
    if not kwargs.get("within_pools"):
        assert getattr(vantrel, call)(pairs, **kwargs) == rows


@pytest.mark.parametrize("mode", ["any", "end"])
def test_a_cut_off_equal_to_a_written_value_keeps_its_row(panel, mode):
    # The row whose value lies furthest above its written value: compared
    # unrounded, that cut-off would drop it.
    rows = vantrel.duplexes(panel, mode=mode)
    row = max((r for r in rows if r.dg is not None), key=lambda r: r.dg - float(written(r.dg, 2)))
    cut = written(row.dg, 2)
    assert row.dg > float(cut)
    kept = vantrel.duplexes(panel, mode=mode, max_dg=cut)
    assert row in kept
    assert kept == [r for r in rows if r.dg is not None and float(written(r.dg, 2)) <= float(cut)]
    assert [as_written(r) for r in kept] == cli_rows("duplexes", "--mode", mode, "--max-dg", cut)


def test_within_pools_pairs_only_primers_of_one_pool(panel):
    pool = dict(zip(panel.names, panel.pools))
    rows = vantrel.duplexes(panel, within_pools=True)
    sizes = [list(panel.pools).count(p) for p in set(panel.pools)]
    assert len(sizes) == 2
    assert len(rows) == sum(k * (k + 1) // 2 for k in sizes)
    assert all(pool[r.first_name] == pool[r.second_name] for r in rows)


def peer_rows():
    with open(PEER_VALUES) as f:
        lines = [line for line in f if not line.startswith("#")]
    return list(csv.reader(lines, delimiter="\t"))


@pytest.mark.parametrize("mode,temp,mg,dntp,first,second,dg,tm,case", peer_rows())
def test_values_agree_with_the_peer(mode, temp, mg, dntp, first, second, dg, tm, case):
    conditions = {**PEER, "temp": temp, "mg": mg, "dntp": dntp}
    if mode == "hairpin":
        [fold] = vantrel.folds([("p", first)], **conditions)
        got = fold.dg, fold.tm
    else:
        got = vantrel.duplex(first, second, mode=mode, **conditions)[:2]
    if not dg:
        assert got[0] is None or got[0] > -0.2, case
        return
    assert got[0] == pytest.approx(float(dg), abs=0.2), case
    assert got[1] == pytest.approx(float(tm), abs=0.5), case


def test_one_pair_is_its_row_of_the_panel(panel):
    first, second = panel.sequences[2], panel.sequences[7]
    row = vantrel.duplexes([("a", first), ("b", second)], mode="end")[1]
    assert (row.first_name, row.second_name) == ("a", "b")
    assert vantrel.duplex(first, second, mode="end") == (row.dg, row.tm, row.structure)
    assert vantrel.duplex(first, second, mode="end").structure.count(";") == 2


def test_strands_that_cannot_pair_have_no_structure():
    assert vantrel.duplex("AAAAAAAA", "AAAAAAAA") == (None, None, None)
    [fold] = vantrel.folds(["AAAAAAAAAA"])
    assert (fold.dg, fold.tm, fold.structure) == (None, None, None)


@pytest.mark.parametrize(
    "call,error,code,words",
    [
        (lambda: vantrel.duplex("ACGT", "ACGT", mode="hairpin"), vantrel.Error, 1105, '"hairpin"'),
        (lambda: vantrel.duplexes(["ACGT"], mode="END"), vantrel.Error, 1105, "mode"),
        (lambda: vantrel.duplex("ACGT", "ACGT", mg="lots"), vantrel.Error, 1101, "mg"),
        (lambda: vantrel.duplex("ACGT", "ACGT", salt=None), vantrel.Error, 1101, "salt"),
        (lambda: vantrel.duplex("ACGT", "ACGT", temp=True), vantrel.Error, 1101, "temp"),
        (lambda: vantrel.duplex("ACGT", "ACGT", dntp=-1), vantrel.Error, 1502, "dntp"),
        (lambda: vantrel.folds(["ACGT"], ct=0), vantrel.Error, 1502, "ct"),
        (lambda: vantrel.duplexes(["ACGT"], max_dg="deep"), vantrel.Error, 1101, "max_dg"),
        (lambda: vantrel.duplex("A" * 61, "T" * 61), vantrel.Error, 1501, "61"),
        (lambda: vantrel.duplexes(["ACGT", "A" * 70]), vantrel.Error, 1501, "sequence 2"),
        (lambda: vantrel.folds(["ACGT", "A" * 1001]), vantrel.Error, 1501, "primer 2"),
        (lambda: vantrel.duplexes(["ACGT", ""]), vantrel.Error, 1003, "primer 2"),
        (lambda: vantrel.folds("ACGT"), TypeError, None, "one string"),
        (lambda: vantrel.duplexes(["ACGT"], tail_left="AC-GT"), vantrel.Error, 1031, "tail_left"),
        (lambda: vantrel.folds(["ACGT"], tail_right="GC GC"), vantrel.Error, 1031, "tail_right"),
        (lambda: vantrel.duplex("ACGT", 5), TypeError, None, "duplex"),
    ],
)
def test_bad_arguments_raise_with_the_core_message(call, error, code, words):
    with pytest.raises(error) as caught:
        call()
    assert words in str(caught.value)
    if code is not None:
        assert caught.value.code == code
        assert str(caught.value).startswith(f"{code}: ")


def test_everything_but_the_matrix_works_without_numpy():
    script = """
import sys
sys.modules["numpy"] = None  # as where NumPy is not installed
import vantrel
panel = [("a_LEFT", "ACGTACGTAC"), ("a_RIGHT", "GCGCAAAAGCGC")]
assert len(vantrel.duplexes(panel, threads=2, tail_left="GGCC")) == 3
assert len(vantrel.folds(panel, threads=2, tail_right="TTAA")) == 2
assert vantrel.duplex("ACGTACGTAC", "GTACGTACGT").dg is not None
assert len(vantrel.dimer_screen(panel, threshold=3, mg=1.5)) > 0
try:
    vantrel.matrix(panel)
except ImportError:
    print("matrix needs NumPy")
"""
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "matrix needs NumPy\n"
