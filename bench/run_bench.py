#!/usr/bin/env python3
"""Runs korvel, korvel -comp, z3 and cvc5 on the benchmark subset and prints a
table per logic, the stage split of korvel's time, and two plots.

Usage: run_bench.py KORVEL [--limit SECONDS] [--jobs N] [--logic L] [--bench DIR]

Every converted file of DIR/MANIFEST.tsv is solved in the same run by korvel
with its default settings plus "-m" (so that its model can be checked), by
korvel "-comp -m", by "z3 -in" and by "cvc5 --lang smt2", each under the same
wall-clock limit per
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

korvel (default settings) runs with KORVEL_STATS=1: its stage times (read,
translate, encode, cnf, handover, search, readback) are summed per logic;
every process's peak memory is the ru_maxrss of its wait4.

Per-file results go to bench-results.tsv, the per-file stage split to
bench-stages.tsv, the cactus plot to bench-cactus.png and the scatter plot
korvel against z3 to bench-scatter.png, all next to the korvel binary.

DIR is the benchmark set that benchset.py finds (--bench DIR, else
../shared/bench beside the checkout); without one the runner ends with one
line on stderr and status 2. One line per finished file goes to stderr (files
done of all, seconds so far). SIGINT, SIGTERM or SIGHUP ends every solver the
runner started (SIGTERM to its process group, SIGKILL after STOP_GRACE) and
then the runner, by the same signal.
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
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchset  # noqa: E402
import smt_eval  # noqa: E402

DEFINITE = ("sat", "unsat")
SOLVERS = ("korvel", "korvel-comp", "z3", "cvc5")
KORVELS = ("korvel", "korvel-comp")
PEERS = ("z3", "cvc5")
STAGES = ("read", "translate", "encode", "cnf", "handover", "search", "readback")
# the files on which the target ratio is taken: korvel or z3 needs this long
SLOW = 0.1
# At a stop, the seconds the solvers get between SIGTERM and SIGKILL (korvel
# reaps its own children within 2 s of a SIGTERM, the external back end's
# program within 4 s).
STOP_GRACE = 5.0
STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)

# The process groups of the solvers running now, by leader pid: every solver
# leads a session of its own, so that a kill of its group reaches the children
# it forks (korvel -comp's racers). Once a stop has begun no solver starts. The
# lock is held from a solver's start until its group is listed, so that a stop
# misses none; it is reentrant because the stop handler runs in the main
# thread, which may hold it already were it to start a solver itself.
_groups = set()
_groups_lock = threading.RLock()
_stopping = False


class Stopped(Exception):
    """A solver was not started: the runner is stopping."""


def _signal_groups(groups, sig):
    for g in groups:
        try:
            os.killpg(g, sig)
        except OSError:  # gone already
            pass


def _live_groups(groups, seconds):
    """The groups of GROUPS that still have a process (a zombie included) after
    waiting up to SECONDS for them all to end."""
    def alive(g):
        try:
            os.killpg(g, 0)
            return True
        except OSError:
            return False

    deadline = time.monotonic() + seconds
    left = [g for g in groups if alive(g)]
    while left and time.monotonic() < deadline:
        time.sleep(0.02)
        left = [g for g in left if alive(g)]
    return left


def end_solvers():
    """Starts no more solvers and ends those running: SIGTERM (and SIGCONT, for
    a stopped one) to every group, SIGKILL to those left after STOP_GRACE, then
    waits until every group is gone (the worker threads reap the leaders, init
    the rest). Returns the number of groups."""
    global _stopping
    with _groups_lock:  # no solver half started
        _stopping = True
        groups = list(_groups)
    _signal_groups(groups, signal.SIGTERM)
    _signal_groups(groups, signal.SIGCONT)
    left = _live_groups(groups, STOP_GRACE)
    _signal_groups(left, signal.SIGKILL)
    _live_groups(left, 2.0)
    return len(groups)


def stop_on_signals(prog):
    """SIGINT, SIGTERM and SIGHUP (each unless ignored on entry, as under nohup)
    end every solver and then the runner, by the same signal with its default
    action. The first one decides: the others are ignored meanwhile."""
    def handler(signum, frame):
        for s in STOP_SIGNALS:
            if signal.getsignal(s) == handler:
                signal.signal(s, signal.SIG_IGN)
        n = end_solvers()
        sys.stdout.flush()
        sys.stderr.write("%s: stopped by %s; %d running solvers ended\n"
                         % (prog, signal.Signals(signum).name, n))
        sys.stderr.flush()
        signal.signal(signum, signal.SIG_DFL)
        os.kill(os.getpid(), signum)
        time.sleep(1)  # the signal is delivered meanwhile
        os._exit(128 + signum)

    for s in STOP_SIGNALS:
        if signal.getsignal(s) != signal.SIG_IGN:
            signal.signal(s, handler)


def recorded(answer):
    """A MANIFEST peer answer reduced to sat / unsat / other."""
    a = answer.split("+")[0]
    return a if a in DEFINITE else "other"


class Run:
    """One finished process: its output, status and cost."""

    def __init__(self, out, err, status, timed_out, seconds, peak_kb):
        self.out, self.err, self.status = out, err, status
        self.timed_out, self.seconds, self.peak_kb = timed_out, seconds, peak_kb


def run(argv, stdin_text, limit, env=None):
    """One process under a wall-clock limit (its process group is killed when
    the limit is reached). The peak memory is the ru_maxrss that wait4 reports
    (the largest of the process and the children it waited for), in KB."""
    start = time.monotonic()
    with _groups_lock:
        if _stopping:
            raise Stopped()
        p = subprocess.Popen(argv, stdin=subprocess.PIPE if stdin_text is not None else subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True,
                             env=env)
        _groups.add(p.pid)
    timed_out = threading.Event()

    def kill():
        timed_out.set()
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    timer = threading.Timer(limit, kill)
    timer.start()
    err = []
    readers = [threading.Thread(target=lambda: err.append(p.stderr.read()))]
    if stdin_text is not None:
        def feed():
            try:
                p.stdin.write(stdin_text.encode())
                p.stdin.close()
            except (BrokenPipeError, OSError):
                pass
        readers.append(threading.Thread(target=feed))
    for t in readers:
        t.start()
    out = p.stdout.read()
    for t in readers:
        t.join()
    _, wstatus, usage = os.wait4(p.pid, 0)
    with _groups_lock:
        _groups.discard(p.pid)
    timer.cancel()
    seconds = time.monotonic() - start
    p.returncode = os.waitstatus_to_exitcode(wstatus)
    p.stdout.close()
    p.stderr.close()
    return Run(out.decode(errors="replace"), err[0].decode(errors="replace") if err else "",
               p.returncode, timed_out.is_set(), seconds, usage.ru_maxrss)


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
    if solver in KORVELS:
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


def stage_seconds(err):
    """The stage times that KORVEL_STATS writes on standard error, summed per stage."""
    seconds = {}
    for line in err.splitlines():
        words = line.split()
        if len(words) == 4 and words[0] == "korvel-stats" and words[1] == "stage":
            seconds[words[2]] = seconds.get(words[2], 0.0) + float(words[3])
    return seconds


def solve_all(rows, bench, korvel, limit, jobs):
    """(file, solver) -> (answer, note, seconds, peak KB, stage seconds), in one run."""
    def job(task):
        row, solver = task
        path = os.path.join(bench, row["file"])
        if solver == "korvel":
            r = run([korvel, "-m", path], None, limit, env=dict(os.environ, KORVEL_STATS="1"))
        elif solver == "korvel-comp":
            r = run([korvel, "-comp", "-m", path], None, limit)
        elif solver == "z3":
            r = run(["z3", "-in"], peer_text(path), limit)
        else:
            r = run(["cvc5", "--lang", "smt2"], peer_text(path), limit)
        answer, note = answer_of(solver, r.out, r.status, r.timed_out)
        if solver in KORVELS and answer == "sat":
            reason = check_model(path, r.out)
            if reason:
                note = "model fails: " + reason
        return (row["file"], solver), (answer, note, r.seconds, r.peak_kb, stage_seconds(r.err))

    tasks = [(row, s) for row in rows for s in SOLVERS]
    solvers_left = {row["file"]: len(SOLVERS) for row in rows}
    files_done = 0
    start = time.monotonic()
    done = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as ex:
        for future in concurrent.futures.as_completed([ex.submit(job, t) for t in tasks]):
            key, value = future.result()
            done[key] = value
            solvers_left[key[0]] -= 1
            if not solvers_left[key[0]]:
                files_done += 1
                sys.stderr.write("run_bench: %d of %d files done, %.0f s\n"
                                 % (files_done, len(rows), time.monotonic() - start))
    return done


def judge(rows, done):
    """(file, solver) -> (answer or "wrong", note, seconds): korvel's answers are
    judged by both peers and the declared status, each peer by the other one."""
    outcome = {}
    for row in rows:
        f = row["file"]
        declared = row["declared_status"]
        for s in SOLVERS:
            answer, note, seconds = done[(f, s)][:3]
            judges = [o for o in PEERS if o != s]
            others = {done[(f, o)][0] for o in judges}
            wrong = note if note.startswith("model fails") else ""
            if not wrong and contradicts(answer, {declared}):
                wrong = "%s where the file declares %s" % (answer, declared)
            if not wrong and contradicts(answer, others):
                wrong = "%s where %s" % (answer, ", ".join(
                    "%s says %s" % (o, done[(f, o)][0]) for o in judges if done[(f, o)][0] in DEFINITE))
            outcome[(f, s)] = ("wrong", wrong, seconds) if wrong else (answer, note, seconds)
    return outcome


def write_results(path, rows, done, outcome):
    with open(path, "w") as out:
        out.write("file\tlogic\tdeclared\t" + "\t".join("%s\t%s_seconds" % (s, s) for s in SOLVERS)
                  + "\t" + "\t".join("%s_peak_kb" % s for s in SOLVERS)
                  + "\tmanifest_z3\tmanifest_z3_seconds\tnote\n")
        for row in rows:
            f = row["file"]
            cells = [f, row["logic"], row["declared_status"]]
            notes = []
            for s in SOLVERS:
                answer, note, seconds = outcome[(f, s)]
                cells += [answer, "%.2f" % seconds]
                if note:
                    notes.append("%s: %s" % (s, note))
            cells += [str(done[(f, s)][3]) for s in SOLVERS]
            cells += [row["z3_answer"], row["z3_seconds"], "; ".join(notes)]
            out.write("\t".join(cells) + "\n")


def write_stages(path, rows, done):
    with open(path, "w") as out:
        out.write("file\tlogic\tkorvel\tseconds\t" + "\t".join(STAGES) + "\tpeak_kb\n")
        for row in rows:
            answer, _, seconds, peak, stages = done[(row["file"], "korvel")]
            out.write("\t".join([row["file"], row["logic"], answer, "%.3f" % seconds]
                                + ["%.3f" % stages.get(st, 0.0) for st in STAGES] + [str(peak)]) + "\n")


def median_ratio(pairs):
    """The median of korvel's time over z3's (times below 0.01 s count as 0.01 s)."""
    return "%.2f" % statistics.median(k / max(z, 0.01) for k, z in pairs) if pairs else "-"


def print_answers(rows, outcome):
    header = ("logic", "solver", "files", "sat", "unsat", "unknown", "timeout", "errors", "wrong",
              "sat on z3-sat", "both solve", "median korvel/z3", "(MANIFEST z3)",
              "both solve, korvel or z3 >= %g s" % SLOW, "median korvel/z3 there",
              "median s korvel : z3 there")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    wrong_total = 0
    logics = sorted({r["logic"] for r in rows})
    for logic in logics + ["all"]:
        mine = [r for r in rows if logic in ("all", r["logic"])]
        for s in SOLVERS:
            count = {k: sum(1 for r in mine if outcome[(r["file"], s)][0] == k)
                     for k in ("sat", "unsat", "unknown", "timeout", "error", "wrong")}
            extra = [""] * 7
            if s in KORVELS:
                if logic != "all":
                    wrong_total += count["wrong"]
                z3_sat = [r for r in mine if outcome[(r["file"], "z3")][0] == "sat"]
                extra[0] = "%d of %d" % (sum(1 for r in z3_sat if outcome[(r["file"], s)][0] == "sat"),
                                         len(z3_sat))
                live, kept, slow = [], [], []
                for r in mine:
                    k = outcome[(r["file"], s)]
                    z = outcome[(r["file"], "z3")]
                    if k[0] in DEFINITE and z[0] in DEFINITE:
                        live.append((k[2], z[2]))
                        if max(k[2], z[2]) >= SLOW:
                            slow.append((k[2], z[2]))
                    if k[0] in DEFINITE and recorded(r["z3_answer"]) in DEFINITE:
                        kept.append((k[2], float(r["z3_seconds"])))
                extra[1:5] = [str(len(live)), median_ratio(live), median_ratio(kept), str(len(slow))]
                extra[5] = median_ratio(slow)
                if slow:
                    extra[6] = "%.2f : %.2f" % (statistics.median(k for k, _ in slow),
                                                statistics.median(z for _, z in slow))
            print("| %s | %s | %d | %d | %d | %d | %d | %d | %d | %s |"
                  % (logic if s == "korvel" else "", s, len(mine), count["sat"], count["unsat"],
                     count["unknown"], count["timeout"], count["error"], count["wrong"], " | ".join(extra)))
    return wrong_total


def print_stages(rows, done):
    """korvel's time per stage summed per logic, and the peak memory of every solver."""
    header = ("logic", "files") + STAGES + ("stages total", "wall total", "korvel peak MB max",
                                            "median", "z3 peak MB median", "cvc5 peak MB median")
    print()
    print("korvel (default settings) per stage, seconds summed over the files (KORVEL_STATS;"
          " a run killed at the limit reports none):")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    logics = sorted({r["logic"] for r in rows})
    for logic in logics + ["all"]:
        mine = [done[(r["file"], "korvel")] for r in rows if logic in ("all", r["logic"])]
        sums = [sum(d[4].get(st, 0.0) for d in mine) for st in STAGES]
        peaks = {s: [done[(r["file"], s)][3] / 1024.0 for r in rows if logic in ("all", r["logic"])]
                 for s in SOLVERS}
        print("| %s | %d | %s | %.2f | %.2f | %.0f | %.0f | %.0f | %.0f |"
              % (logic, len(mine), " | ".join("%.2f" % x for x in sums), sum(sums),
                 sum(d[2] for d in mine), max(peaks["korvel"]), statistics.median(peaks["korvel"]),
                 statistics.median(peaks["z3"]), statistics.median(peaks["cvc5"])))


def draw(tsv, outdir, limit):
    """The cactus and scatter plots of this run's results; False when they could not be drawn."""
    try:
        import plot_bench
        written = plot_bench.draw(tsv, outdir, limit)
    except Exception as e:  # matplotlib missing or a broken results file: the tables still stand
        sys.stderr.write("run_bench: plots not drawn: %s: %s\n" % (type(e).__name__, e))
        return False
    for path in written:
        print("plot: " + path)
    return True


def add_common_arguments(ap):
    """The arguments every benchmark-set runner takes: the binary, the limit,
    the parallel jobs and the benchmark folder."""
    ap.add_argument("korvel")
    ap.add_argument("--limit", type=float, default=10.0)
    ap.add_argument("--jobs", type=int, default=2)
    benchset.add_argument(ap)


def resolve_common(args, prog):
    """(bench folder, korvel binary, output folder) from the common arguments,
    or the end of PROG when there is no benchmark set; also readies this
    process for deep evaluator recursion in threads."""
    bench = benchset.resolve(args.bench, prog)
    korvel = os.path.abspath(args.korvel)
    sys.setrecursionlimit(1000000)
    threading.stack_size(512 * 1024 * 1024)
    return bench, korvel, os.path.dirname(korvel)


def main():
    ap = argparse.ArgumentParser()
    add_common_arguments(ap)
    ap.add_argument("--logic", default=None)
    args = ap.parse_args()
    bench, korvel, outdir = resolve_common(args, "run_bench")
    stop_on_signals("run_bench")

    with open(os.path.join(bench, "MANIFEST.tsv")) as f:
        rows = [r for r in csv.DictReader(f, delimiter="\t") if r["converted"] == "yes"]
    if args.logic:
        rows = [r for r in rows if r["logic"] == args.logic]

    done = solve_all(rows, bench, korvel, args.limit, args.jobs)
    outcome = judge(rows, done)
    tsv = os.path.join(outdir, "bench-results.tsv")
    stages = os.path.join(outdir, "bench-stages.tsv")
    write_results(tsv, rows, done, outcome)
    write_stages(stages, rows, done)

    print("korvel (default settings, + -m), korvel -comp -m, z3 -in and cvc5 --lang smt2 on"
          " %s/subset, %g s per problem, %d jobs" % (bench, args.limit, args.jobs))
    wrong_total = print_answers(rows, outcome)
    for row in rows:
        for s in SOLVERS:
            answer, note, seconds = outcome[(row["file"], s)]
            if answer in ("wrong", "error"):
                print("%s %s %s: %s" % (s, answer, row["file"], note))
    print_stages(rows, done)
    print("per-file results: " + tsv)
    print("per-file stages: " + stages)
    drawn = draw(tsv, outdir, args.limit)
    if wrong_total:
        return 1
    return 0 if drawn else 2


if __name__ == "__main__":
    sys.exit(main())
