#!/usr/bin/env python3
"""Runs korvel on the benchmark subset and prints a table per logic.

Usage: run_bench.py KORVEL [--limit SECONDS] [--jobs N] [--logic L] [--bench DIR]

Every converted file of DIR/MANIFEST.tsv is solved by korvel with its default
settings plus "-m" (so that its model can be checked) under a wall-clock limit
per problem (10 s, as the peers had). Every "sat" is checked by the
independent evaluator smt_eval.py; an answer is wrong when its model fails
that check or when it contradicts a peer's or the file's declared answer
(sat against unsat). The peers' answers and times are the ones MANIFEST.tsv
records (z3 4.8.12 and cvc5 1.0.3, 10 s limit, 4 jobs): they are not rerun
here, so the time ratio compares runs on different occasions.

Per-file results go to bench-results.tsv next to the korvel binary.
"""
import argparse
import concurrent.futures
import csv
import os
import signal
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import smt_eval  # noqa: E402

DEFINITE = ("sat", "unsat")


def peer(answer):
    """A peer's answer reduced to sat / unsat / other."""
    a = answer.split("+")[0]
    return a if a in DEFINITE else "other"


def run_one(korvel, path, limit):
    start = time.monotonic()
    p = subprocess.Popen([korvel, "-m", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         start_new_session=True)
    try:
        out, err = p.communicate(timeout=limit)
        timed_out = False
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, err = p.communicate()
        timed_out = True
    seconds = time.monotonic() - start
    return out.decode(errors="replace"), err.decode(errors="replace"), p.returncode, timed_out, seconds


def check_model(path, out):
    result = {}

    def work():
        try:
            with open(path) as f:
                result["r"] = smt_eval.check(f.read(), out)
        except Exception as e:  # the evaluator could not read it: count as a failed check
            result["r"] = "unreadable: %s" % e

    t = threading.Thread(target=work)
    t.start()
    t.join()
    return result["r"]


def classify(row, out, status, timed_out, path):
    """(outcome, note): outcome is sat, unsat, unknown, timeout, error or wrong."""
    if timed_out:
        return "timeout", ""
    lines = out.splitlines()
    answer = lines[0] if lines else ""
    if status != 0 or answer not in ("sat", "unsat", "unknown"):
        return "error", (answer or "no output") + (" status %d" % status if status else "")
    peers = {peer(row["z3_answer"]), peer(row["cvc5_answer"]), row["declared_status"]}
    if answer == "sat":
        if "unsat" in peers:
            return "wrong", "sat where a peer or the file says unsat"
        reason = check_model(path, out)
        if reason:
            return "wrong", "model fails: " + reason
        return "sat", ""
    if answer == "unsat":
        if "sat" in peers:
            return "wrong", "unsat where a peer or the file says sat"
        return "unsat", ""
    return "unknown", ""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("korvel")
    ap.add_argument("--limit", type=float, default=10.0)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--logic", default=None)
    ap.add_argument("--bench", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                    "..", "..", "shared", "bench"))
    args = ap.parse_args()
    bench = os.path.abspath(args.bench)
    if not os.path.isdir(bench):
        bench = "/work/shared/bench"
    korvel = os.path.abspath(args.korvel)
    sys.setrecursionlimit(1000000)
    threading.stack_size(512 * 1024 * 1024)

    with open(os.path.join(bench, "MANIFEST.tsv")) as f:
        rows = [r for r in csv.DictReader(f, delimiter="\t") if r["converted"] == "yes"]
    if args.logic:
        rows = [r for r in rows if r["logic"] == args.logic]

    def job(row):
        path = os.path.join(bench, row["file"])
        out, err, status, timed_out, seconds = run_one(korvel, path, args.limit)
        outcome, note = classify(row, out, status, timed_out, path)
        return row, outcome, note, seconds

    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as ex:
        for r in ex.map(job, rows):
            results.append(r)

    tsv = os.path.join(os.path.dirname(korvel), "bench-results.tsv")
    with open(tsv, "w") as f:
        f.write("file\tlogic\tkorvel\tseconds\tz3\tz3_seconds\tcvc5\tnote\n")
        for row, outcome, note, seconds in results:
            f.write("%s\t%s\t%s\t%.2f\t%s\t%s\t%s\t%s\n" % (row["file"], row["logic"], outcome, seconds,
                                                          row["z3_answer"], row["z3_seconds"],
                                                          row["cvc5_answer"], note))

    print("korvel on %s/subset, default settings (+ -m), %g s per problem, %d jobs"
          % (bench, args.limit, args.jobs))
    print("peers: z3 4.8.12 and cvc5 1.0.3 answers and times as recorded in MANIFEST.tsv"
          " (not installed here, not rerun)")
    header = ("logic", "files", "sat", "unsat", "unknown", "timeout", "errors", "wrong",
              "z3 sat", "sat on z3-sat", "both solve", "median korvel/z3")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    wrong_total = 0
    for logic in sorted({r[0]["logic"] for r in results}):
        mine = [r for r in results if r[0]["logic"] == logic]
        count = {k: sum(1 for r in mine if r[1] == k)
                 for k in ("sat", "unsat", "unknown", "timeout", "error", "wrong")}
        wrong_total += count["wrong"]
        z3_sat = [r for r in mine if peer(r[0]["z3_answer"]) == "sat"]
        sat_on_z3 = sum(1 for r in z3_sat if r[1] == "sat")
        ratios = []
        for row, outcome, note, seconds in mine:
            if outcome in DEFINITE and peer(row["z3_answer"]) in DEFINITE:
                z3 = max(float(row["z3_seconds"]), 0.01)
                ratios.append(seconds / z3)
        median = "%.2f" % statistics.median(ratios) if ratios else "-"
        print("| %s | %d | %d | %d | %d | %d | %d | %d | %d | %d | %d | %s |"
              % (logic, len(mine), count["sat"], count["unsat"], count["unknown"], count["timeout"],
                 count["error"], count["wrong"], len(z3_sat), sat_on_z3, len(ratios), median))
    for row, outcome, note, seconds in results:
        if outcome in ("wrong", "error"):
            print("%s %s: %s" % (outcome, row["file"], note))
    print("per-file results: " + tsv)
    return 1 if wrong_total else 0


if __name__ == "__main__":
    sys.exit(main())
