#!/usr/bin/env python3
"""The scaling benchmark: korvel (and z3 when present) on the generated families
at growing n, with korvel's time and peak memory per stage, so growth shows.

Usage: scaling.py KORVEL [--sizes 1000,10000,100000] [--limit SECONDS] [--jobs N]
                  [--family NAME ...]

For every family of families.py and every n, one file is generated (into
bench-families/ next to the korvel binary) and solved by
"korvel -ib 3 -ob 4 -m" with KORVEL_STATS=1 and by "z3 -in", each under the
same wall-clock limit (default 60 s), at most N processes at a time (default
1: the timings are compared across sizes). Every korvel "sat" model is checked
by smt_eval.py. The table gives per run the stage times, the wall time, the
peak memory (ru_maxrss), the clauses handed to CaDiCaL and the peak bytes per
clause, and the growth of korvel's wall time from the previous n.
"""
import argparse
import concurrent.futures
import os
import shutil
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import families  # noqa: E402
import run_bench  # noqa: E402


def clauses_handed_over(err):
    """The clauses of every SAT solve (the "korvel-stats cnf" lines), summed."""
    total = 0
    for line in err.splitlines():
        words = line.split()
        if len(words) == 6 and words[:2] == ["korvel-stats", "cnf"]:
            total += int(words[4])
    return total


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("korvel")
    ap.add_argument("--sizes", default="1000,10000,100000")
    ap.add_argument("--limit", type=float, default=60.0)
    ap.add_argument("--jobs", type=int, default=1)
    ap.add_argument("--family", action="append", choices=families.FAMILIES)
    args = ap.parse_args()
    korvel = os.path.abspath(args.korvel)
    outdir = os.path.join(os.path.dirname(korvel), "bench-families")
    sizes = [int(s) for s in args.sizes.split(",") if s]
    fams = args.family or list(families.FAMILIES)
    have_z3 = shutil.which("z3") is not None
    sys.setrecursionlimit(1000000)
    threading.stack_size(512 * 1024 * 1024)
    run_bench.stop_on_signals("scaling")

    def job(task):
        fam, n, solver = task
        path = families.write(outdir, fam, n)
        if solver == "korvel":
            r = run_bench.run([korvel, "-ib", "3", "-ob", "4", "-m", path], None, args.limit,
                              env=dict(os.environ, KORVEL_STATS="1"))
        else:
            with open(path) as f:
                r = run_bench.run(["z3", "-in"], f.read(), args.limit)
        answer, note = run_bench.answer_of(solver, r.out, r.status, r.timed_out)
        if solver == "korvel" and answer == "sat":
            reason = run_bench.check_model(path, r.out)
            if reason:
                answer, note = "wrong", "model fails: " + reason
        return task, (answer, note, r)

    tasks = [(f, n, s) for f in fams for n in sizes for s in ("korvel",) + (("z3",) if have_z3 else ())]
    done = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as ex:
        for key, value in ex.map(job, tasks):
            done[key] = value

    print("korvel -ib 3 -ob 4 -m%s on the generated families, %g s limit, %d jobs"
          % (" and z3 -in" if have_z3 else " (z3 not found)", args.limit, args.jobs))
    header = (("family", "n", "korvel") + run_bench.STAGES
              + ("wall s", "growth", "peak MB", "clauses", "peak B/clause", "z3", "z3 s", "z3 peak MB",
                 "korvel/z3"))
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    wrong = 0
    for fam in fams:
        previous = None
        for n in sizes:
            answer, note, r = done[(fam, n, "korvel")]
            wrong += answer == "wrong"
            stages = run_bench.stage_seconds(r.err)
            clauses = clauses_handed_over(r.err)
            growth = ""
            if previous:
                # a run killed at the limit only bounds the growth from below
                growth = ("> " if r.timed_out else "") + "%.1fx" % (r.seconds / previous)
            previous = r.seconds if answer in run_bench.DEFINITE else None
            cells = [fam, str(n), answer] + ["%.3f" % stages.get(st, 0.0) for st in run_bench.STAGES]
            cells += ["%.2f" % r.seconds, growth, "%.0f" % (r.peak_kb / 1024.0), str(clauses),
                      "%.0f" % (r.peak_kb * 1024.0 / clauses) if clauses else "-"]
            if have_z3:
                z_answer, _, z = done[(fam, n, "z3")]
                ratio = ("%.2f" % (r.seconds / max(z.seconds, 0.01))
                         if answer in run_bench.DEFINITE and z_answer in run_bench.DEFINITE else "-")
                cells += [z_answer, "%.2f" % z.seconds, "%.0f" % (z.peak_kb / 1024.0), ratio]
            else:
                cells += ["-", "-", "-", "-"]
            print("| " + " | ".join(cells) + " |")
            if note:
                print("  %s-%d: %s" % (fam, n, note))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
