#!/usr/bin/env python3
"""The benchmark-set runners (bench/run_bench.py and the scripts that share its
parts), with stand-in solvers and a tiny benchmark set made in a temporary
folder:

- without a set (a --bench folder that is missing or has no MANIFEST.tsv; the
  default beside a copied checkout, whatever the current folder) a runner
  prints one line naming the folder and how to give another, status 2;
- it prints one progress line per finished file;
- SIGINT, SIGTERM or SIGHUP to the runner ends every solver it started, the
  children they forked included, before the runner ends by that signal. This
  process is a child subreaper, so whatever the runner leaves behind becomes
  its child and is found.
"""
import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
BENCH = os.path.join(SOURCE, "bench")
PR_SET_CHILD_SUBREAPER = 36

# A stand-in for korvel, z3 and cvc5. FAKE_MODE=answer: "unsat" at once.
# FAKE_MODE=hang: marks its start, forks a child and waits for it (the child
# ignores SIGTERM with FAKE_STUBBORN=1).
FAKE = textwrap.dedent("""\
    #!/usr/bin/env bash
    if [ "$FAKE_MODE" = hang ]; then
      if [ "${FAKE_STUBBORN:-}" = 1 ]; then
        (trap '' TERM; exec sleep 30) &
      else
        sleep 30 &
      fi
      touch "$FAKE_STARTED/$$"
      wait
    fi
    echo unsat
    """)

MANIFEST = ("file\tlogic\tdeclared_status\tz3_answer\tz3_seconds\tconverted\n"
            "subset/QF_LIA/a.smt2\tQF_LIA\tunsat\tunsat\t0.01\tyes\n"
            "subset/QF_LIA/b.smt2\tQF_LIA\tunsat\tunsat\t0.01\tyes\n"
            "subset/QF_LIA/refused.smt2\tQF_LIA\tunsat\tunsat\t0.01\tno\n")
PROBLEM = "(set-logic QF_LIA)\n(declare-fun x () Int)\n(assert (< x x))\n(check-sat)\n"

MISSING = re.compile(r"^(run_bench|cadical_study): no benchmark set at (.+) \(no MANIFEST\.tsv\); "
                     r"give one with BENCH=DIR \(make\) or --bench DIR\n$")
PROGRESS = re.compile(r"^run_bench: (\d+) of (\d+) files done, \d+ s$")


def make_set(folder):
    os.makedirs(os.path.join(folder, "subset", "QF_LIA"))
    with open(os.path.join(folder, "MANIFEST.tsv"), "w") as f:
        f.write(MANIFEST)
    for name in ("a", "b", "refused"):
        with open(os.path.join(folder, "subset", "QF_LIA", name + ".smt2"), "w") as f:
            f.write(PROBLEM)


def make_solvers(folder):
    os.makedirs(folder)
    for name in ("korvel", "z3", "cvc5"):
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write(FAKE)
        os.chmod(path, 0o755)


def children():
    """The pids whose parent is this process."""
    mine = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == os.getpid():
                mine.append(int(entry))
    return mine


def reap_for(seconds, watch=None):
    """Reaps every ended child for SECONDS, until WATCH is reaped or, without
    WATCH, until no child is left; returns WATCH's wait status (None if it did
    not end)."""
    deadline = time.monotonic() + seconds
    status = None
    while time.monotonic() < deadline:
        try:
            pid, st = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            if watch is None:
                return None
            pid = 0
        if pid == 0:
            if watch is not None and status is not None:
                return status
            time.sleep(0.01)
        elif pid == watch:
            status = st
    return status


def end_leftovers():
    """Kills what a failed case left: the runner (in this process's group) by
    its pid, the solvers by their groups, again for those that become this
    process's children as their parents die."""
    deadline = time.monotonic() + 5
    while children() and time.monotonic() < deadline:
        for pid in children():
            try:
                group = os.getpgid(pid)
                if group == os.getpgrp():
                    os.kill(pid, signal.SIGKILL)
                else:
                    os.killpg(group, signal.SIGKILL)
            except OSError:
                pass
        reap_for(0.2)


class RunnerTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="run_bench_test.")
        self.set = os.path.join(self.tmp, "set")
        self.bin = os.path.join(self.tmp, "bin")
        make_set(self.set)
        make_solvers(self.bin)
        self.korvel = os.path.join(self.bin, "korvel")
        self.env = dict(os.environ, PATH=self.bin + os.pathsep + os.environ.get("PATH", ""),
                        FAKE_MODE="answer", FAKE_STARTED=os.path.join(self.tmp, "started"))
        os.makedirs(self.env["FAKE_STARTED"])

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_without_a_set_one_line_and_status_2(self):
        # a copied checkout with no shared/ beside it, run from a folder that
        # has a set at ../shared/bench: the default follows the checkout
        copy = os.path.join(self.tmp, "elsewhere", "main")
        shutil.copytree(BENCH, os.path.join(copy, "bench"), ignore=shutil.ignore_patterns("__pycache__"))
        shutil.copytree(os.path.join(SOURCE, "tools"), os.path.join(copy, "tools"),
                        ignore=shutil.ignore_patterns("__pycache__"))
        decoy = os.path.join(self.tmp, "decoy", "main")
        os.makedirs(decoy)
        make_set(os.path.join(self.tmp, "decoy", "shared", "bench"))
        empty = os.path.join(self.tmp, "empty")
        os.makedirs(empty)
        missing = os.path.join(self.tmp, "missing")
        default = os.path.join(self.tmp, "elsewhere", "shared", "bench")
        # argv | the folder named | the program named
        cases = [
            ([sys.executable, os.path.join(BENCH, "run_bench.py"), self.korvel, "--bench", missing],
             missing, "run_bench"),
            ([sys.executable, os.path.join(BENCH, "run_bench.py"), self.korvel, "--bench", empty],
             empty, "run_bench"),
            ([sys.executable, os.path.join(copy, "bench", "run_bench.py"), self.korvel], default, "run_bench"),
            ([sys.executable, os.path.join(copy, "bench", "cadical_study.py"), self.korvel, "--sizes", ""],
             default, "cadical_study"),
            (["bash", os.path.join(BENCH, "run-bench"), self.korvel, "--bench", missing], missing,
             "run_bench"),
        ]
        for argv, folder, prog in cases:
            with self.subTest(argv=argv[1:]):
                r = subprocess.run(argv, cwd=decoy, env=self.env, stdin=subprocess.DEVNULL,
                                   capture_output=True, text=True, timeout=60)
                self.assertEqual(r.returncode, 2, r.stderr)
                m = MISSING.match(r.stderr)
                self.assertIsNotNone(m, r.stderr)
                self.assertEqual((m.group(1), m.group(2)), (prog, folder))
                self.assertEqual(r.stdout, "")
        self.assertEqual(sorted(os.listdir(self.bin)), ["cvc5", "korvel", "z3"])  # no results written

    def test_one_progress_line_per_finished_file(self):
        r = subprocess.run([sys.executable, os.path.join(BENCH, "run_bench.py"), self.korvel,
                            "--bench", self.set, "--jobs", "3"],
                           env=self.env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           timeout=60)
        self.assertIn(r.returncode, (0, 2), r.stdout + r.stderr)  # 2: no matplotlib for the plots
        progress = [PROGRESS.match(line) for line in r.stderr.splitlines() if line.startswith("run_bench: ")
                    and "files done" in line]
        self.assertEqual([(m.group(1), m.group(2)) if m else None for m in progress], [("1", "2"), ("2", "2")],
                         r.stderr)
        self.assertIn("| QF_LIA | korvel | 2 | 0 | 2 |", r.stdout)

    def stop_mid_run(self, sig, stubborn=False):
        """Starts the runner on solvers that hang, sends SIG once two have
        started, and checks that the runner ends by SIG and leaves no process."""
        env = dict(self.env, FAKE_MODE="hang", FAKE_STUBBORN="1" if stubborn else "0")
        # The runner's own main, with a short grace before SIGKILL when a
        # solver's child ignores SIGTERM, so that the test stays quick.
        code = ("import sys; sys.path.insert(0, %r); import run_bench; run_bench.STOP_GRACE = 0.5; "
                "sys.argv = %r; sys.exit(run_bench.main())"
                % (BENCH, ["run_bench.py", self.korvel, "--bench", self.set, "--limit", "60"]))
        with open(os.path.join(self.tmp, "out"), "w") as out, open(os.path.join(self.tmp, "err"), "w") as err:
            runner = subprocess.Popen([sys.executable, "-c", code], env=env, stdin=subprocess.DEVNULL,
                                      stdout=out, stderr=err)
        try:
            deadline = time.monotonic() + 20
            while len(os.listdir(env["FAKE_STARTED"])) < 2 and time.monotonic() < deadline:
                time.sleep(0.02)
            self.assertEqual(len(os.listdir(env["FAKE_STARTED"])), 2, "the solvers did not start")
            runner.send_signal(sig)
            status = reap_for(15, watch=runner.pid)
            runner.returncode = 0  # reaped here: keep Popen from waiting for it
            with open(os.path.join(self.tmp, "err")) as f:
                err = f.read()
            self.assertIsNotNone(status, "the runner did not end; stderr:\n" + err)
            self.assertTrue(os.WIFSIGNALED(status) and os.WTERMSIG(status) == sig,
                            "status %d; stderr:\n%s" % (status, err))
            reap_for(1)  # what is still running a second after the runner's end
            left = children()
            self.assertEqual(left, [], "left running:\n" + "".join(
                open("/proc/%d/cmdline" % p).read().replace("\0", " ") + "\n" for p in left))
            self.assertIn("run_bench: stopped by %s; 2 running solvers ended" % sig.name, err)
        finally:
            end_leftovers()

    def test_a_stop_signal_ends_every_solver_first(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                shutil.rmtree(self.env["FAKE_STARTED"])
                os.makedirs(self.env["FAKE_STARTED"])
                self.stop_mid_run(sig)

    def test_a_child_that_ignores_sigterm_is_killed(self):
        self.stop_mid_run(signal.SIGTERM, stubborn=True)


if __name__ == "__main__":
    # The runner must get the stop signals with their default disposition (a
    # caller's background job would have SIGINT ignored, and the runner keeps
    # an ignored signal ignored).
    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        if signal.getsignal(s) == signal.SIG_IGN:
            signal.signal(s, signal.SIG_DFL)
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit("prctl(PR_SET_CHILD_SUBREAPER): errno %d" % ctypes.get_errno())
    unittest.main()
