"""vantrel.choose: the choice of vantrel-cli choose, as values."""

import os
import subprocess

import pytest

import vantrel

CLI = os.environ["VANTREL_CLI"]
FIXTURES = os.environ["VANTREL_FIXTURES"]
ECOLI = os.path.join(FIXTURES, "pools", "ecoli_12.boulder")  # 12 targets, five candidates each


def test_choose_is_the_cli_choice():
    chosen = vantrel.choose(ECOLI, pools=2, iterations=400, seed=3, threads=1)
    table = subprocess.run(
        [CLI, "choose", ECOLI, "--pools", "2", "--iterations", "400", "--seed", "3", "--threads", "1"],
        capture_output=True,
        check=True,
    ).stdout.decode()
    assert chosen["table"] == table
    lines = [line.split("\t") for line in table.splitlines()[1:]]
    assert [(r["target"], r["candidate"], r["name"], r["sequence"], r["pool"]) for r in chosen["rows"]] == [
        (t, c, n, s, int(p)) for t, c, n, s, p in lines
    ]
    summary = chosen["summary"]
    assert (summary["targets"], summary["candidates"], summary["primers"]) == (12, 60, 120)
    assert sum(p["targets"] for p in summary["pools"]) == 12
    assert 0 <= summary["kept_first"] <= 12


def test_a_target_without_candidates_is_named(tmp_path):
    path = tmp_path / "designs.out"
    path.write_text(
        "SEQUENCE_ID=ok\nPRIMER_LEFT_0_SEQUENCE=ACGTAGCTAG\nPRIMER_RIGHT_0_SEQUENCE=TTGACGATCA\n=\n"
        "SEQUENCE_ID=failed\nPRIMER_PAIR_NUM_RETURNED=0\n=\n"
    )
    with pytest.raises(ValueError, match='no candidates for 1 target of 2: "failed"'):
        vantrel.choose(path, pools=2)


@pytest.mark.parametrize(
    "kwargs, words",
    [
        (dict(pools=0), "pools: expected 1 to 1000"),
        (dict(pools=2, max_size=-1), "max_size: expected"),
        (dict(pools=2, rank_by="tm"), "rank_by: expected"),
        (dict(pools=2, time=0), "time: expected"),
        (dict(pools=2, input_format="bed"), "input_format is auto, boulder, tsv or csv"),
        (dict(pools=2, max_primers=10), "more than 10 primers"),
        (dict(pools=2, threshold="x"), "threshold is not a number"),
    ],
)
def test_choose_refuses_bad_options(kwargs, words):
    with pytest.raises(ValueError, match=words):
        vantrel.choose(ECOLI, **kwargs)
