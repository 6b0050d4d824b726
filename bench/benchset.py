#!/usr/bin/env python3
"""Where the benchmark runners find the benchmark set, in one place.

The set is a folder with MANIFEST.tsv (one row per file; the runners read the
columns file, logic, declared_status, z3_answer, z3_seconds and converted), the
files it names (subset/LOGIC/*.smt2) and subset12/LOGIC/*.smt. The folder is
the one given with --bench DIR (relative to the current folder), else
../shared/bench beside this checkout (relative to the source tree, whatever
the current folder). `make bench` and `make cadical-study` pass BENCH=DIR as
--bench DIR; the C++ tests that read the set get the same default from CMake
(KORVEL_BENCH_DIR).

Usage as a program: benchset.py PROG [ARGS...] checks the --bench of ARGS
(or the default) and ends with status 2 and one line on stderr when there is
no set there, so that a shell wrapper can stop before its set-up.
"""
import argparse
import os
import sys

# The checkout: the folder above bench/.
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT = os.path.normpath(os.path.join(SOURCE_DIR, "..", "shared", "bench"))


def add_argument(ap):
    ap.add_argument("--bench", default=None, metavar="DIR",
                    help="the benchmark set (default: ../shared/bench beside the checkout)")


def folder(given):
    """The absolute folder that --bench GIVEN (None: not given) names."""
    return DEFAULT if given is None else os.path.abspath(given)


def resolve(given, prog):
    """The benchmark folder, or the end of the program: one line on stderr and
    status 2 when the folder has no MANIFEST.tsv."""
    bench = folder(given)
    if not os.path.isfile(os.path.join(bench, "MANIFEST.tsv")):
        sys.stderr.write("%s: no benchmark set at %s (no MANIFEST.tsv); give one with BENCH=DIR (make)"
                         " or --bench DIR\n" % (prog, bench))
        sys.exit(2)
    return bench


def main(argv):
    if not argv:
        sys.stderr.write("usage: benchset.py PROG [ARGS...]\n")
        return 2
    ap = argparse.ArgumentParser(prog=argv[0], add_help=False)
    add_argument(ap)
    args, _ = ap.parse_known_args(argv[1:])
    resolve(args.bench, argv[0])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
