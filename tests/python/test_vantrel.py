"""The vantrel module against vantrel-cli on a real panel, its errors, and
that a screen lets other Python threads run."""

import os
import random
import subprocess
import threading
import time

import numpy as np
import pytest

import vantrel

CLI = os.environ["VANTREL_CLI"]
FIXTURES = os.environ["VANTREL_FIXTURES"]
PANEL = os.path.join(FIXTURES, "scale", "ncov2019_v3.txt")

# (screen, threshold, salt, ct, temp): defaults with many hits, other
# conditions, and a threshold no pair reaches.
RUNS = [
    ("dimer", "7", "0.085", "1.0", "37.0"),
    ("dimer", "5.5", "0.05", "0.25", "25"),
    ("dimer", "40", "0.085", "1.0", "37.0"),
    ("hairpin", "3", "0.085", "1.0", "37.0"),
    ("hairpin", "4", "0.2", "2", "60"),
]


def cli(*args):
    done = subprocess.run([CLI, *args], capture_output=True, check=True)
    return done.stdout


def screen(kind, panel, threshold, salt, ct, temp):
    run = vantrel.dimer_screen if kind == "dimer" else vantrel.hairpin_screen
    return run(panel, threshold=threshold, salt=salt, ct=ct, temp=temp)


@pytest.fixture(scope="module")
def panel():
    return vantrel.read_primers(PANEL)


def unescape(field):
    out, i = [], 0
    while i < len(field):
        if field[i] == "\\" and i + 1 < len(field):
            out.append({"\\": "\\", "t": "\t", "n": "\n", "r": "\r"}.get(field[i + 1], field[i : i + 2]))
            i += 2
        else:
            out.append(field[i])
            i += 1
    return "".join(out)


@pytest.mark.parametrize("kind,threshold,salt,ct,temp", RUNS)
def test_hits_are_the_rows_of_the_cli_tsv(panel, kind, threshold, salt, ct, temp):
    options = ["--threshold", threshold, "--salt", salt, "--ct", ct, "--temp", temp]
    tsv = cli(kind, PANEL, "--format", "tsv", *options).decode()
    hits = screen(kind, panel, threshold, salt, ct, temp)
    lines = tsv.splitlines()
    assert lines[0].split("\t") == list(vantrel.Hit.__match_args__)
    rows = [line.split("\t") for line in lines[1:]]
    assert len(hits) == len(rows)
    for hit, row in zip(hits, rows):
        assert hit.first_index == int(row[0]) and hit.first_name == unescape(row[1])
        assert hit.second_index == int(row[2]) and hit.second_name == unescape(row[3])
        assert (hit.kind, hit.offset, hit.matches, hit.score) == (row[4], int(row[5]), int(row[6]), int(row[7]))
        # The estimates are 32-bit floats; the TSV writes their shortest text.
        assert np.float32(hit.tm) == np.float32(row[8]) and np.float32(hit.delta_g) == np.float32(row[9])
        assert hit.paired == row[10] and hit.three_prime_end == (row[11] == "true")


@pytest.mark.parametrize("kind,threshold,salt,ct,temp", RUNS)
def test_report_and_exports_are_the_cli_bytes(panel, kind, threshold, salt, ct, temp):
    options = ["--threshold", threshold, "--salt", salt, "--ct", ct, "--temp", temp]
    hits = screen(kind, panel, threshold, salt, ct, temp)
    assert vantrel.report(hits).encode() == cli(kind, PANEL, *options)
    for header in ("save-data", "save-as"):
        assert vantrel.report(hits, header=header).encode() == cli(kind, PANEL, "--header", header, *options)
    assert hits.tsv().encode() == cli(kind, PANEL, "--format", "tsv", *options)
    assert hits.json().encode() == cli(kind, PANEL, "--format", "json", *options)


@pytest.mark.parametrize("threshold", ["7", "3", "40"])
def test_matrix_is_the_cli_matrix(panel, threshold):
    lines = cli("matrix", PANEL, "--threshold", threshold).decode().splitlines()
    matrix = vantrel.matrix(panel, threshold)
    assert matrix.shape == (len(panel), len(panel)) and matrix.dtype == np.float32
    expected = np.array(
        [[float(cell) if cell else np.nan for cell in line.split("\t")[1:]] for line in lines[1:]],
        dtype=np.float32,
    )
    np.testing.assert_array_equal(matrix, expected)


def test_primers_from_python_lists_screen_as_from_a_file(panel):
    pairs = list(zip(panel.names, panel.sequences))
    from_file = vantrel.dimer_screen(panel, threshold=6)
    for made in (vantrel.Primers(pairs), pairs, dict(pairs)):
        assert list(vantrel.dimer_screen(made, threshold=6)) == list(from_file)
    unnamed = vantrel.dimer_screen(panel.sequences, threshold=6)
    assert [h[5:] for h in unnamed] == [h[5:] for h in from_file]
    assert {h.first_name for h in unnamed} == {""}


def test_threads_and_engines_give_the_same_hits(panel):
    expected = list(vantrel.dimer_screen(panel, threshold=4, threads=1))
    assert list(vantrel.dimer_screen(panel, threshold=4, threads=3)) == expected
    assert list(vantrel.dimer_screen(panel, threshold=4, engine="reference")) == expected


@pytest.fixture()
def bad_files(tmp_path):
    (tmp_path / "empty.txt").write_text("")
    (tmp_path / "bad.bed").write_text("chr1\tx\t10\tp1\t1\t+\tACGT\n")
    (tmp_path / "nul.txt").write_bytes(b">a\nAC\x00GT\n")
    return tmp_path


@pytest.mark.parametrize(
    "call,error,code,words",
    [
        (lambda d: vantrel.read_primers(d / "missing.txt"), vantrel.Error, 2, "missing.txt"),
        (lambda d: vantrel.read_primers(d / "empty.txt"), vantrel.Error, 1003, "empty.txt"),
        (lambda d: vantrel.read_primers(d / "bad.bed"), vantrel.Error, 1022, "line 1"),
        (lambda d: vantrel.read_primers(d / "nul.txt"), vantrel.Error, 1006, "nul.txt"),
        (lambda d: vantrel.read_primers(PANEL, max_primers=100), vantrel.Error, 1002, "ncov2019_v3.txt"),
        (lambda d: vantrel.read_primers(PANEL, format="genbank"), vantrel.Error, 1105, "genbank"),
        (lambda d: vantrel.dimer_screen(["ACGT"], threshold="seven"), vantrel.Error, 1101, '"seven"'),
        (lambda d: vantrel.dimer_screen(["ACGT"], salt="lots"), vantrel.Error, 1101, "salt"),
        (lambda d: vantrel.hairpin_screen(["ACGT"], temp="warm"), vantrel.Error, 1101, "temp"),
        (lambda d: vantrel.dimer_screen(["ACGT"], mg="lots"), vantrel.Error, 1101, "mg"),
        (lambda d: vantrel.hairpin_screen(["ACGT"], dntp=-1), vantrel.Error, 1502, "dntp"),
        (lambda d: vantrel.dimer_screen(["ACGT"], engine="quick"), vantrel.Error, 1105, "engine"),
            (lambda d: vantrel.dimer_screen(["ACGT"], degenerate="best"), vantrel.Error, 1105, "degenerate"),
            (lambda d: vantrel.dimer_screen(["ACGT"], three_prime_within=0), vantrel.Error, 1106, "three_prime_within"),
            (lambda d: vantrel.dimer_screen(["ACGT"], tail_left="AC-GT"), vantrel.Error, 1031, "tail_left"),
            (lambda d: vantrel.read_primers(PANEL, max_primers=0), vantrel.Error, 1106, "max_primers"),
        (lambda d: vantrel.dimer_screen(["ACGT", ""]), vantrel.Error, 1003, "primer 2"),
        (lambda d: vantrel.dimer_screen(["A" * 32768]), vantrel.Error, 1004, "primer 1"),
        (lambda d: vantrel.dimer_screen("ACGT"), TypeError, None, "one string"),
        (lambda d: vantrel.dimer_screen([("a", "AC", "x")]), TypeError, None, "pair"),
        (lambda d: vantrel.matrix(["ACGT"], threshold=True), vantrel.Error, 1101, "threshold"),
        (lambda d: vantrel.dimer_screen(["ACGT"], max_dg="deep"), vantrel.Error, 1101, "max_dg"),
        (lambda d: vantrel.report(vantrel.dimer_screen(["ACGT"]), header="full"), vantrel.Error, 1105, "full"),
    ],
)
def test_bad_input_raises_with_the_core_message(bad_files, call, error, code, words):
    with pytest.raises(error) as caught:
        call(bad_files)
    assert words in str(caught.value)
    if code is not None:
        assert caught.value.code == code
        assert str(caught.value).startswith(f"{code}: ")


def test_a_replaced_concentration_warns_and_shows_in_the_conditions(panel):
    with pytest.warns(UserWarning, match="Total strand concentration"):
        hits = vantrel.dimer_screen(panel, ct="0")
    assert hits.conditions["ct"] == "1"
    assert vantrel.report(hits, header="save-data").encode() == cli("dimer", PANEL, "--ct", "0", "--header", "save-data")


def test_other_python_threads_run_while_a_screen_runs():
    # A screen of about a second on one thread; meanwhile this thread notes
    # when it gets to run. Holding the interpreter's lock would leave a gap
    # as long as the screen.
    rng = random.Random(12)
    panel = ["".join(rng.choice("ACGT") for _ in range(rng.randint(18, 30))) for _ in range(12000)]
    span = {}

    def run():
        start = time.monotonic()
        vantrel.dimer_screen(panel, threshold=12, threads=1)
        span["seconds"] = time.monotonic() - start

    worker = threading.Thread(target=run)
    worker.start()
    ticks = [time.monotonic()]
    while worker.is_alive():
        ticks.append(time.monotonic())
    worker.join()
    gaps = np.diff(ticks)
    assert span["seconds"] > 0.2, "the screen was too short to show anything"
    assert gaps.max() < span["seconds"] / 2


@pytest.mark.parametrize(
    "kind,kwargs,options",
    [
        ("dimer", dict(threshold=None, max_dg=-6), ["--max-dg=-6"]),
        # A cut-off without a minimum score means any score, as without -t.
        ("dimer", dict(max_dg=-6), ["--max-dg=-6"]),
        ("hairpin", dict(min_tm=-20), ["--min-tm=-20"]),
        ("dimer", dict(max_dg="-5", salt="0.2", temp=25), ["--max-dg", "-5", "--salt", "0.2", "--temp", "25"]),
        ("dimer", dict(threshold=5, min_tm="10"), ["-t", "5", "--min-tm=10"]),
        ("dimer", dict(threshold=4, three_prime_only=True), ["-t", "4", "--three-prime-only"]),
        ("hairpin", dict(threshold="none", max_dg=-1.5), ["--max-dg=-1.5"]),
        ("dimer", dict(threshold=3, three_prime_within=4), ["-t", "3", "--three-prime-within", "4"]),
        ("hairpin", dict(threshold=1, three_prime_within=6), ["-t", "1", "--three-prime-within=6"]),
        ("dimer", dict(threshold=5, mg=1.5, dntp="0.2"), ["-t", "5", "--mg", "1.5", "--dntp", "0.2"]),
        ("hairpin", dict(threshold=None, max_dg=-1.5, mg=2), ["--max-dg=-1.5", "--mg", "2"]),
        (
            "dimer",
            dict(threshold=3, tail_left="GCGCGCAT", tail_right="GCGCGCAT", hide_tail_only=True),
            ["-t", "3", "--tail-left", "GCGCGCAT", "--tail-right", "GCGCGCAT", "--hide-tail-only"],
        ),
    ],
)
def test_cut_offs_are_the_cli_options(panel, kind, kwargs, options):
    run = vantrel.dimer_screen if kind == "dimer" else vantrel.hairpin_screen
    hits = run(panel, **kwargs)
    assert len(hits) > 0
    if kwargs.get("max_dg") == -6:
        assert len(hits) == 19
    assert vantrel.report(hits, header="save-data").encode() == cli(kind, PANEL, "--header", "save-data", *options)
    assert hits.json().encode() == cli(kind, PANEL, "--format", "json", *options)


DEGENERATE = os.path.join(FIXTURES, "degenerate", "universal_16s.txt")


@pytest.mark.parametrize(
    "kind,kwargs,options",
    [
        ("dimer", dict(threshold=4, degenerate="worst-case"), ["-t", "4", "--degenerate", "worst-case"]),
        ("dimer", dict(threshold=None, max_dg=-5, degenerate="worst-case"), ["--max-dg=-5", "--degenerate=worst-case"]),
        ("hairpin", dict(threshold=1, degenerate="worst-case"), ["-t", "1", "--degenerate", "worst-case"]),
    ],
)
def test_degenerate_codes_are_the_cli_option(kind, kwargs, options):
    primers = vantrel.read_primers(DEGENERATE)
    run = vantrel.dimer_screen if kind == "dimer" else vantrel.hairpin_screen
    hits = run(primers, **kwargs)
    off = run(primers, **{k: v for k, v in kwargs.items() if k != "degenerate"})
    assert len(hits) > len(off)
    assert vantrel.report(hits, header="save-data").encode() == cli(kind, DEGENERATE, "--header", "save-data", *options)
    assert hits.json().encode() == cli(kind, DEGENERATE, "--format", "json", *options)


def test_degenerate_matrix_is_the_cli_matrix():
    primers = vantrel.read_primers(DEGENERATE)
    lines = cli("matrix", DEGENERATE, "-t", "5", "--degenerate", "worst-case").decode().splitlines()
    expected = np.array(
        [[float(cell) if cell else np.nan for cell in line.split("\t")[1:]] for line in lines[1:]],
        dtype=np.float32,
    )
    worst = vantrel.matrix(primers, 5, degenerate="worst-case")
    np.testing.assert_array_equal(worst, expected)
    assert np.count_nonzero(~np.isnan(worst)) > np.count_nonzero(~np.isnan(vantrel.matrix(primers, 5)))


def test_degenerate_mode_must_be_named():
    with pytest.raises(ValueError, match="worst-case"):
        vantrel.dimer_screen(["ACGT"], degenerate="worst")


def test_a_wrapped_list_file_warns_and_fasta_joins_it(tmp_path):
    wrapped = ">long first primer\n" + "ACGT" * 15 + "\n" + "TTGCA" * 4 + "\n>p2\nGGCCAATT\n"
    (tmp_path / "wrapped.txt").write_text(wrapped)
    (tmp_path / "wrapped.fasta").write_text(wrapped)
    with pytest.warns(UserWarning, match="looks like FASTA with wrapped sequences"):
        listed = vantrel.read_primers(tmp_path / "wrapped.txt")
    assert len(listed) == 3
    fasta = vantrel.read_primers(tmp_path / "wrapped.fasta")
    assert fasta.names == ["long", "p2"]
    assert fasta.sequences == ["ACGT" * 15 + "TTGCA" * 4, "GGCCAATT"]
    assert vantrel.read_primers(tmp_path / "wrapped.txt", format="fasta").names == ["long", "p2"]
    with pytest.raises(ValueError):
        vantrel.dimer_screen(fasta, three_prime_within=0)
