#!/usr/bin/env python3
"""Runs korvel, z3 and cvc5 on the benchmark subset and prints a table per logic.

Usage: run_bench.py KORVEL [--limit SECONDS] [--jobs N] [--logic L] [--bench DIR]

Every converted file of DIR/MANIFEST.tsv is solved in the same run by korvel
with its default settings plus "-m" (so that its model can be checked), by
"z3 -in" and by "cvc5 --lang smt2", each under the same wall-clock limit per
problem, at most N processes at a time (default 2, so that the timings stay
fair). The peers read no "iff" or "implies": they get the file on standard
input with "(iff " replaced by "(= " and "(implies " by "(=> ".

Every korvel "sat" is checked by the independent evaluator tools/smt_eval.py. An
answer is wrong when its model fails that check or when it contradicts (sat
against unsat) a peer's answer in this run or the file's declared status; a
peer's answer is wrong when it contradicts the declared status or the other
peer. The median time ratio korvel/z3 is taken over the files that korvel
and z3 both answer (sat or unsat) in this run; the same ratio against the z3
times that MANIFEST.tsv records is printed as a fallback column.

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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import smt_eval  # noqa: E402

DEFINITE = ("sat", "unsat")
SOLVERS = ("korvel", "z3", "cvc5")


def recorded(answer):
    """A MANIFEST peer answer reduced to sat / unsat / other."""
    a = answer.split("+")[0]
    return a if a in DEFINITE else "other"


def run(argv, stdin_text, limit):
    """(stdout, status, timed_out, seconds) of one process under a wall-clock limit."""
    start = time.monotonic()
    p = subprocess.Popen(argv, stdin=subprocess.PIPE if stdin_text is not None else subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
    data = stdin_text.encode() if stdin_text is not None else None
    try:
        out, _ = p.communicate(data, timeout=limit)
        timed_out = False
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, _ = p.communicate()
        timed_out = True
    seconds = time.monotonic() - start
    return out.decode(errors="replace"), p.returncode, timed_out, seconds


def peer_text(path):
    with open(path) as f:
        return f.read().replace("(iff ", "(= ").replace("(implies ", "(=> ")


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


def first_answer(out):
    for line in out.splitlines():
        if line.strip() in ("sat", "unsat", "unknown"):
            return line.strip()
    return ""


def answer_of(solver, out, status, timed_out):
    """(answer, note): answer is sat, unsat, unknown, timeout or error."""
    if timed_out:
        return "timeout", ""
    if solver == "korvel":
        lines = out.splitlines()
        answer = lines[0] if lines else ""
        if status != 0 or answer not in ("sat", "unsat", "unknown"):
            return "error", (answer or "no output") + (" status %d" % status if status else "")
        return answer, ""
    answer = first_answer(out)
    if not answer:
        return "error", "no answer, status %d" % status
    return answer, ""


def contradicts(answer, others):
    return (answer == "sat" and "unsat" in others) or (answer == "unsat" and "sat" in others)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("korvel")
    ap.add_argument("--limit", type=float, default=10.0)
    ap.add_argument("--jobs", type=int, default=2)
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

    def job(task):
        row, solver = task
        path = os.path.join(bench, row["file"])
        if solver == "korvel":
            out, status, timed_out, seconds = run([korvel, "-m", path], None, args.limit)
        elif solver == "z3":
            out, status, timed_out, seconds = run(["z3", "-in"], peer_text(path), args.limit)
        else:
            out, status, timed_out, seconds = run(["cvc5", "--lang", "smt2"], peer_text(path), args.limit)
        answer, note = answer_of(solver, out, status, timed_out)
        if solver == "korvel" and answer == "sat":
            reason = check_model(path, out)
            if reason:
                note = "model fails: " + reason
        return (row["file"], solver), (answer, note, seconds)

    tasks = [(row, s) for row in rows for s in SOLVERS]
    done = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as ex:
        for key, value in ex.map(job, tasks):
            done[key] = value

    # outcome per (file, solver): the answer, or "wrong" with the reason
    outcome = {}
    for row in rows:
        f = row["file"]
        declared = row["declared_status"]
        for s in SOLVERS:
            answer, note, seconds = done[(f, s)]
            # korvel is judged by both peers, each peer by the other one
            others = {done[(f, o)][0] for o in SOLVERS if o != s and o != "korvel"}
            wrong = note if note.startswith("model fails") else ""
            if not wrong and contradicts(answer, {declared}):
                wrong = "%s where the file declares %s" % (answer, declared)
            if not wrong and contradicts(answer, others):
                wrong = "%s where %s" % (answer, ", ".join(
                    "%s says %s" % (o, done[(f, o)][0]) for o in SOLVERS
                    if o != s and o != "korvel" and done[(f, o)][0] in DEFINITE))
            outcome[(f, s)] = ("wrong", wrong, seconds) if wrong else (answer, note, seconds)

    tsv = os.path.join(os.path.dirname(korvel), "bench-results.tsv")
    with open(tsv, "w") as out:
        out.write("file\tlogic\tdeclared\tkorvel\tkorvel_seconds\tz3\tz3_seconds\tcvc5\tcvc5_seconds"
                  "\tmanifest_z3\tmanifest_z3_seconds\tnote\n")
        for row in rows:
            f = row["file"]
            cells = [f, row["logic"], row["declared_status"]]
            notes = []
            for s in SOLVERS:
                answer, note, seconds = outcome[(f, s)]
                cells += [answer, "%.2f" % seconds]
                if note:
                    notes.append("%s: %s" % (s, note))
            cells += [row["z3_answer"], row["z3_seconds"], "; ".join(notes)]
            out.write("\t".join(cells) + "\n")

    print("korvel (default settings, + -m), z3 -in and cvc5 --lang smt2 on %s/subset,"
          " %g s per problem, %d jobs" % (bench, args.limit, args.jobs))
    header = ("logic", "solver", "files", "sat", "unsat", "unknown", "timeout", "errors", "wrong",
              "sat on z3-sat", "both solve", "median korvel/z3", "(MANIFEST z3)")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    wrong_total = 0
    for logic in sorted({r["logic"] for r in rows}):
        mine = [r for r in rows if r["logic"] == logic]
        for s in SOLVERS:
            count = {k: sum(1 for r in mine if outcome[(r["file"], s)][0] == k)
                     for k in ("sat", "unsat", "unknown", "timeout", "error", "wrong")}
            if s == "korvel":
                wrong_total += count["wrong"]
                z3_sat = [r for r in mine if outcome[(r["file"], "z3")][0] == "sat"]
                sat_on_z3 = "%d of %d" % (sum(1 for r in z3_sat if outcome[(r["file"], "korvel")][0] == "sat"),
                                          len(z3_sat))
                live, kept = [], []
                for r in mine:
                    k = outcome[(r["file"], "korvel")]
                    z = outcome[(r["file"], "z3")]
                    if k[0] in DEFINITE and z[0] in DEFINITE:
                        live.append(k[2] / max(z[2], 0.01))
                    if k[0] in DEFINITE and recorded(r["z3_answer"]) in DEFINITE:
                        kept.append(k[2] / max(float(r["z3_seconds"]), 0.01))
                both = str(len(live))
                median = "%.2f" % statistics.median(live) if live else "-"
                fallback = "%.2f" % statistics.median(kept) if kept else "-"
            else:
                sat_on_z3 = both = median = fallback = ""
            print("| %s | %s | %d | %d | %d | %d | %d | %d | %d | %s | %s | %s | %s |"
                  % (logic if s == "korvel" else "", s, len(mine), count["sat"], count["unsat"],
                     count["unknown"], count["timeout"], count["error"], count["wrong"],
                     sat_on_z3, both, median, fallback))
    for row in rows:
        for s in SOLVERS:
            answer, note, seconds = outcome[(row["file"], s)]
            if answer in ("wrong", "error"):
                print("%s %s %s: %s" % (s, answer, row["file"], note))
    print("per-file results: " + tsv)
    return 1 if wrong_total else 0


if __name__ == "__main__":
    sys.exit(main())
