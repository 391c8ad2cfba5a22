#!/usr/bin/env bash
# Compares the complete nearest-neighbour estimate (vantrel-duplex-bench)
# with primer3's ntthal, built from primer3's source, on a sample of pairs
# from the real panels: strong pairs (a complementary run of at least 6
# bases) and random pairs, within and across panels, and the hairpins of
# their primers; in the modes any, end (the lower of ntthal's END1 and END2)
# and hairpin, at 37 and 60 C, with and without 1.5 mM Mg2+ / 0.2 mM dNTP
# (50 mM Na+, 0.25 uM). Prints, per mode and condition, the share of cases
# within 0.2 kcal/mol and 0.5 C, and lists the others.
#
#   bench/peer-ntthal-duplex.sh NTTHAL [DUPLEX_BENCH] [PAIRS_PER_KIND] [SEED]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
ntthal=${1:?usage: peer-ntthal-duplex.sh NTTHAL [DUPLEX_BENCH] [PAIRS_PER_KIND] [SEED]}
ours=${2:-$here/../build/bench/vantrel-duplex-bench}
per_kind=${3:-200}
seed=${4:-1}
data=${VANTREL_PANELS:-$here/../../../shared/data}
[ -d "$data" ] || data=/work/shared/data

[ -x "$ntthal" ] || { echo "error: $ntthal is not an executable" >&2; exit 1; }
[ -x "$ours" ] || { echo "error: $ours is not built" >&2; exit 1; }

exec python3 - "$ntthal" "$ours" "$per_kind" "$seed" "$data" <<'PY'
import glob, os, random, re, subprocess, sys

ntthal, ours, per_kind, seed, data = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
rng = random.Random(seed)

panels = []
for path in sorted(glob.glob(os.path.join(data, '*.txt'))):
    seqs, name = [], None
    for line in open(path):
        line = line.strip()
        if not line:
            continue
        if line.startswith('>'):
            name = line[1:]
        else:
            seqs.append((name, line.upper()))
    if seqs:
        panels.append((os.path.basename(path), seqs))

comp = {'A': 'T', 'C': 'G', 'G': 'C', 'T': 'A'}
def revcomp(s):
    return ''.join(comp.get(c, 'N') for c in reversed(s))
def longest_run(a, b):
    rb = revcomp(b)
    best = 0
    for k in range(len(a)):
        for l in range(len(rb)):
            n = 0
            while k + n < len(a) and l + n < len(rb) and a[k + n] == rb[l + n]:
                n += 1
            best = max(best, n)
    return best

def pick(panel_a, panel_b):
    return rng.choice(panel_a[1])[1], rng.choice(panel_b[1])[1]

pairs = []
for _ in range(per_kind):
    p = rng.choice(panels)
    pairs.append(('within', *pick(p, p)))
for _ in range(per_kind):
    p, q = rng.sample(panels, 2)
    pairs.append(('across', *pick(p, q)))
strong = 0
while strong < per_kind:
    p = rng.choice(panels)
    q = p if rng.random() < 0.5 else rng.choice(panels)
    a, b = pick(p, q)
    if longest_run(a, b) >= 6:
        pairs.append(('strong', a, b))
        strong += 1
hairpins = sorted({s for _, a, b in pairs for s in (a, b)})
rng.shuffle(hairpins)
hairpins = hairpins[:2 * per_kind]

conditions = [(t, mg, dntp) for t in (37, 60) for mg, dntp in ((0, 0), (1.5, 0.2))]
line_re = re.compile(r'dH = (\S+)\s+dG = (\S+)\s+t = (\S+)')

def peer(args):
    out = subprocess.run([ntthal] + args, capture_output=True, text=True).stdout
    m = line_re.search(out)
    if not m:
        return None
    return float(m.group(2)) / 1000.0, float(m.group(3))

def run_ours(lines, t, mg, dntp):
    out = subprocess.run([ours, '--salt', '0.05', '--ct', '0.25', '--temp', str(t), '--mg', str(mg),
                          '--dntp', str(dntp)], input=''.join(lines), capture_output=True, text=True,
                         check=True).stdout.splitlines()
    res = []
    for line in out:
        dg, tm = line.split('\t')
        res.append(None if dg == '' else (float(dg), float(tm)))
    return res

total_bad = 0
total = 0
for t, mg, dntp in conditions:
    common = ['-mv', '50', '-dv', str(mg), '-n', str(dntp), '-d', '250', '-t', str(t)]
    cases = {'any': [], 'end': [], 'hairpin': []}
    for kind, a, b in pairs:
        cases['any'].append((kind, a, b, peer(common + ['-a', 'ANY', '-s1', a, '-s2', b])))
        e1 = peer(common + ['-a', 'END1', '-s1', a, '-s2', b])
        e2 = peer(common + ['-a', 'END2', '-s1', a, '-s2', b])
        ends = [e for e in (e1, e2) if e is not None]
        cases['end'].append((kind, a, b, min(ends) if ends else None))
    for s in hairpins:
        cases['hairpin'].append(('hairpin', s, '', peer(common + ['-a', 'HAIRPIN', '-s1', s])))
    for mode, rows in cases.items():
        mine = run_ours([f'{mode}\t{a}\t{b}\n' for _, a, b, _ in rows], t, mg, dntp)
        good = 0
        misses = []
        worst_dg = worst_tm = 0.0
        none = 0
        for (kind, a, b, theirs), our in zip(rows, mine):
            if theirs is None:
                none += 1
                ok = our is None or our[0] > -0.2
            else:
                ok = our is not None and abs(our[0] - theirs[0]) <= 0.2 and abs(our[1] - theirs[1]) <= 0.5
            if theirs is not None and our is not None:
                worst_dg = max(worst_dg, abs(our[0] - theirs[0]))
                worst_tm = max(worst_tm, abs(our[1] - theirs[1]))
            good += ok
            if not ok:
                misses.append((kind, a, b, theirs, our))
        total += len(rows)
        total_bad += len(rows) - good
        print(f'{t} C, Mg {mg} mM, dNTP {dntp} mM, {mode:8s}: {good}/{len(rows)} agree '
              f'({100.0 * good / len(rows):.1f}%), largest differences {worst_dg:.3f} kcal/mol, {worst_tm:.3f} C, '
              f'{none} without a structure in ntthal')
        for m in misses[:10]:
            print('   differs:', *m)
print(f'all: {total - total_bad}/{total} agree ({100.0 * (total - total_bad) / total:.2f}%)')
PY
