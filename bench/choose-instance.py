#!/usr/bin/env python3
"""Candidates for a choose instance: N targets spread evenly over a genome's
first sequence, five candidate pairs each from primer3_core
(PRIMER_NUM_RETURN=5), as its Boulder-IO output.

    bench/choose-instance.py GENOME N OUT [PRIMER3_CORE]

GENOME is FASTA, plain or compressed (.gz, .xz). Each target is a 100-base
stretch that the product must cover, inside a 600-base template; a window
where primer3 finds no pair gives way to the next free one, so every target
of the instance has candidates.
"""
import gzip
import lzma
import subprocess
import sys


def first_sequence(path):
    opener = gzip.open if path.endswith(".gz") else lzma.open if path.endswith(".xz") else open
    chunks = []
    with opener(path, "rt") as f:
        seen = False
        for line in f:
            if line.startswith(">"):
                if seen:
                    break
                seen = True
                continue
            chunks.append(line.strip().upper())
    return "".join(chunks)


def main():
    genome, n, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    primer3 = sys.argv[4] if len(sys.argv) > 4 else "primer3_core"
    seq = first_sequence(genome)
    window = 600
    # Twice as many windows as targets, evenly spread; the first N that
    # primer3 designs for, taken evenly, are the instance.
    slots = 2 * n
    step = (len(seq) - window) // slots
    records = []
    for i in range(slots):
        start = i * step
        template = seq[start:start + window]
        if set(template) - set("ACGT"):
            continue
        records.append(
            f"SEQUENCE_ID=target_{start}\nSEQUENCE_TEMPLATE={template}\n"
            "SEQUENCE_TARGET=250,100\nPRIMER_TASK=generic\nPRIMER_NUM_RETURN=5\n"
            "PRIMER_PRODUCT_SIZE_RANGE=150-400\nPRIMER_OPT_SIZE=20\nPRIMER_MIN_SIZE=18\n"
            "PRIMER_MAX_SIZE=25\nPRIMER_EXPLAIN_FLAG=1\n=\n")
    result = subprocess.run([primer3], input="".join(records), capture_output=True, text=True,
                            check=True).stdout
    designed = []
    for record in result.split("\n=\n"):
        if "PRIMER_PAIR_NUM_RETURNED=" in record and "PRIMER_PAIR_NUM_RETURNED=0" not in record:
            designed.append(record + "\n=\n")
    if len(designed) < n:
        sys.exit(f"only {len(designed)} of {slots} windows have candidates; {n} asked for")
    chosen = [designed[(i * len(designed)) // n] for i in range(n)]
    with open(out, "w") as f:
        f.write("".join(chosen))


if __name__ == "__main__":
    main()
