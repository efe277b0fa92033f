#!/usr/bin/env python3
"""Runs two quorvane-sim executables on the same scripts and compares what they print.

    tools/sim_compare.py REFERENCE CANDIDATE [--generated N] [--seed S] [SCRIPT ...]

Each SCRIPT given (a scenario, a gallery script, a replay) and N generated scripts (random
lines of the simulator's commands: draws, down, up, tick, second, dump, computer, comments,
now and then a faulty line) are run through both; their standard output, standard error and
exit status must be byte for byte the same. `shot` lines go to a temporary folder of each
run's own. Exits 1 and shows the first difference when any script differs.
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile

KEYS = [13, 27, 121, 37, 38, 39, 40, 107, 0x54, 0x47, 0x46, 0x48, 0x51]


def generated_script(rng):
    lines = []
    # Mostly valid draws, so that matches get going; now and then a value out of range.
    def draws(count):
        values = [str(rng.choice([0, 0, 1, 1, 1, 2, 3])) for _ in range(count)]
        if rng.random() < 0.02:
            values.append(str(rng.choice([-1, 19, 260, 99999])))
        return "draws " + " ".join(values)

    if rng.random() < 0.9:
        lines.append(draws(rng.choice([260, 300, 600])))
    for _ in range(rng.randint(5, 120)):
        r = rng.random()
        if r < 0.25:
            key = rng.choice(KEYS) if rng.random() < 0.95 else rng.randint(0, 0xFFFF)
            text = hex(key) if rng.random() < 0.1 else str(key)
            lines.append(("down " if rng.random() < 0.6 else "up ") + text)
        elif r < 0.5:
            count = rng.choice(["", " 1", " 5", " 28", " 64", " 200", " 0"])
            lines.append("tick" + count)
        elif r < 0.58:
            lines.append("second" + rng.choice(["", " 1", " 3", " 60"]))
        elif r < 0.66:
            lines.append("dump")
        elif r < 0.72:
            lines.append(draws(rng.choice([1, 5, 260])))
        elif r < 0.76:
            player = rng.choice(["1", "2"])
            if rng.random() < 0.3:
                lines.append("computer %s off" % player)
            else:
                lines.append("computer %s %s %d" % (player, rng.choice(["easy", "normal", "hard"]),
                                                  rng.randint(0, 1000)))
        elif r < 0.80:
            lines.append(rng.choice(["# a comment", "", "   ", "\tdump # and a comment"]))
        elif r < 0.805:
            lines.append(rng.choice(["fly 3", "down", "tick x", "computer 3 hard 1", "dump 1",
                                     "up 65536"]))
        else:
            lines.append("tick %d" % rng.randint(1, 40))
    lines.append("dump")
    return "\n".join(lines) + "\n"


def run(sim, script):
    with tempfile.TemporaryDirectory() as shots:
        result = subprocess.run([sim, "--shots", shots], input=script, capture_output=True,
                                timeout=300)
    return result.returncode, result.stdout, result.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("reference")
    parser.add_argument("candidate")
    parser.add_argument("scripts", nargs="*")
    parser.add_argument("--generated", type=int, default=300)
    parser.add_argument("--seed", type=int, default=18)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    cases = []
    for path in args.scripts:
        with open(path, "rb") as f:
            cases.append((path, f.read()))
    for i in range(args.generated):
        cases.append(("generated %d" % i, generated_script(rng).encode()))

    failed = ok_status = 0
    for name, script in cases:
        reference = run(args.reference, script)
        candidate = run(args.candidate, script)
        if reference != candidate:
            failed += 1
            if failed == 1:
                print("differs: %s (status %d / %d)" % (name, reference[0], candidate[0]))
                for ref, cand, what in ((reference[1], candidate[1], "output"),
                                        (reference[2], candidate[2], "errors")):
                    if ref != cand:
                        at = next((i for i, (a, b) in enumerate(zip(ref, cand)) if a != b),
                                  min(len(ref), len(cand)))
                        print("  %s from byte %d: %r / %r" % (what, at, ref[at:at + 80],
                                                             cand[at:at + 80]))
        elif reference[0] == 0:
            ok_status += 1
    print("%d scripts compared (%d given, %d generated): %d equal (%d of them run to their end), "
          "%d differ" % (len(cases), len(args.scripts), args.generated, len(cases) - failed,
                         ok_status, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
