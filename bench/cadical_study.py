#!/usr/bin/env python3
"""The SAT search study: korvel under several CaDiCaL option sets, side by side.

Usage: cadical_study.py KORVEL [--limit SECONDS] [--jobs N] [--sizes 1000,10000]
                        [--config NAME ...] [--bench DIR]

Every configuration below is given to korvel through the measuring hook
KORVEL_CADICAL_OPTIONS (applied after korvel's own settings). All of them run
on the same files in one run: every converted file of DIR/MANIFEST.tsv (korvel
with its default settings plus "-m") and the generated families of the scaling
benchmark (families.py, "-ib 3 -ob 4 -m"), the configurations alternating per
file, with the same wall-clock limit, at most N processes at a time. Every
"sat" model is checked by smt_eval.py; a failed check counts as wrong.

Per configuration it prints: files solved sat (all, and on QF_NIA), unsat,
unknown, timeouts, errors, wrong; the total and the median time over all
files (a timeout counts as the limit); the time spent on the files that end
"unknown". Per-file results go to cadical-study.tsv next to the korvel binary.
DIR is the benchmark set that benchset.py finds; a stop signal ends the
running korvels first, as in run_bench.py.
"""
import argparse
import concurrent.futures
import csv
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import families  # noqa: E402
import run_bench  # noqa: E402

# name -> KORVEL_CADICAL_OPTIONS. korvel's own settings (quiet, first
# decisions false) come first; "seed=0" holds the seed fixed in every set.
CONFIGS = [
    ("default", "seed=0"),
    ("sat", "config=sat,seed=0"),
    ("plain", "config=plain,seed=0"),
    ("noelim-nosubsume", "elim=0,subsume=0,seed=0"),
    ("light-inprocessing", "elimreleff=100,subsumereleff=100,elimint=20000,subsumeint=100000,seed=0"),
    ("noinprocessing", "inprocessing=0,seed=0"),
    ("stable-only", "stabilizeonly=1,seed=0"),
    ("focused-only", "stabilize=0,seed=0"),
    ("forcephase", "forcephase=1,seed=0"),
    ("phase-true", "phase=1,seed=0"),
    ("sat-noelim", "config=sat,elim=0,seed=0"),
]


def subset_files(bench):
    with open(os.path.join(bench, "MANIFEST.tsv")) as f:
        rows = [r for r in csv.DictReader(f, delimiter="\t") if r["converted"] == "yes"]
    return [(r["file"], r["logic"], os.path.join(bench, r["file"]), ["-m"]) for r in rows]


def family_files(directory, sizes):
    out = []
    for fam in families.FAMILIES:
        for n in sizes:
            path = families.write(directory, fam, n)
            logic = "QF_NIA" if fam == "products" else "QF_LIA"
            out.append(("%s-%d" % (fam, n), logic, path, ["-ib", "3", "-ob", "4", "-m"]))
    return out


def main():
    ap = argparse.ArgumentParser()
    run_bench.add_common_arguments(ap)
    ap.add_argument("--sizes", default="1000,10000")
    ap.add_argument("--config", action="append", help="only these configurations (repeatable)")
    args = ap.parse_args()
    bench, korvel, outdir = run_bench.resolve_common(args, "cadical_study")
    run_bench.stop_on_signals("cadical_study")

    configs = [c for c in CONFIGS if not args.config or c[0] in args.config]
    sizes = [int(s) for s in args.sizes.split(",") if s]
    files = subset_files(bench) + family_files(os.path.join(outdir, "bench-families"), sizes)

    def job(task):
        (name, logic, path, flags), (cname, options) = task
        env = dict(os.environ, KORVEL_CADICAL_OPTIONS=options)
        r = run_bench.run([korvel] + flags + [path], None, args.limit, env=env)
        answer, note = run_bench.answer_of("korvel", r.out, r.status, r.timed_out)
        if answer == "error" and r.err.strip():
            note += ": " + r.err.strip().splitlines()[-1]
        if answer == "sat":
            reason = run_bench.check_model(path, r.out)
            if reason:
                answer, note = "wrong", "model fails: " + reason
        return (name, cname), (answer, args.limit if r.timed_out else r.seconds, note)

    # the configurations alternate on every file, so that a slow phase of the
    # shared machine falls on all of them alike
    tasks = [(f, c) for f in files for c in configs]
    done = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as ex:
        for key, value in ex.map(job, tasks):
            done[key] = value

    tsv = os.path.join(outdir, "cadical-study.tsv")
    with open(tsv, "w") as out:
        out.write("file\tlogic\t" + "\t".join("%s\t%s_seconds" % (c, c) for c, _ in configs) + "\tnotes\n")
        for name, logic, _, _ in files:
            cells = [name, logic]
            notes = []
            for c, _ in configs:
                answer, seconds, note = done[(name, c)]
                cells += [answer, "%.2f" % seconds]
                if note:
                    notes.append("%s: %s" % (c, note))
            out.write("\t".join(cells + ["; ".join(notes)]) + "\n")

    print("CaDiCaL study: %d files (%s/subset and families n = %s), %g s limit, %d jobs"
          % (len(files), bench, args.sizes, args.limit, args.jobs))
    header = ("configuration", "KORVEL_CADICAL_OPTIONS", "sat", "sat QF_NIA", "unsat", "unknown",
              "timeout", "errors", "wrong", "total s", "median s", "unknown-files s")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    wrong_total = 0
    for c, options in configs:
        res = [done[(f[0], c)] + (f[1],) for f in files]
        count = {k: sum(1 for r in res if r[0] == k)
                 for k in ("sat", "unsat", "unknown", "timeout", "error", "wrong")}
        nia = sum(1 for r in res if r[0] == "sat" and r[3] == "QF_NIA")
        wrong_total += count["wrong"]
        times = [r[1] for r in res]
        unknown_time = sum(r[1] for r in res if r[0] == "unknown")
        print("| %s | %s | %d | %d | %d | %d | %d | %d | %d | %.1f | %.2f | %.1f |"
              % (c, options, count["sat"], nia, count["unsat"], count["unknown"], count["timeout"],
                 count["error"], count["wrong"], sum(times), statistics.median(times), unknown_time))
    for name, _, _, _ in files:
        for c, _ in configs:
            answer, _, note = done[(name, c)]
            if answer in ("wrong", "error"):
                print("%s %s %s: %s" % (c, answer, name, note))
    print("per-file results: " + tsv)
    return 1 if wrong_total else 0


if __name__ == "__main__":
    sys.exit(main())
