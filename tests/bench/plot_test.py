#!/usr/bin/env python3
"""The plots of `make bench`, drawn from a small fixed results file.

results.tsv (next to this file) has two logics' worth of every outcome a run
gives: solved sat and unsat, unknown, timeout, error, a wrong korvel answer,
a time below the plots' floor. The test checks what the pictures show (the
step lines and the scatter points) and that both PNG files are written.
"""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench"))
import plot_bench  # noqa: E402

FIXTURE = os.path.join(HERE, "results.tsv")
LIMIT = 10.0


class PlotTest(unittest.TestCase):
    def setUp(self):
        self.rows, self.solvers = plot_bench.read(FIXTURE)

    def test_reads_every_solver_column(self):
        self.assertEqual(self.solvers, ["korvel", "korvel-comp", "z3", "cvc5"])

    def test_only_sat_and_unsat_count_as_solved(self):
        # korvel: a (0.5), d (0.00 -> floor), f (0.05), g (2.0); unknown, timeout, wrong are not solved
        self.assertEqual(plot_bench.solved_times(self.rows, "korvel"), [0.01, 0.05, 0.5, 2.0])
        # korvel-comp: the error on f is not solved
        self.assertEqual(len(plot_bench.solved_times(self.rows, "korvel-comp")), 5)

    def test_cactus_line_counts_up_and_holds_to_the_limit(self):
        xs, ys = plot_bench.cactus_line([0.2, 0.5, 3.0], LIMIT)
        self.assertEqual(xs, [plot_bench.FLOOR, 0.2, 0.5, 3.0, LIMIT])
        self.assertEqual(ys, [0, 1, 2, 3, 3])
        self.assertEqual(plot_bench.cactus_line([], LIMIT), ([plot_bench.FLOOR, LIMIT], [0, 0]))

    def test_scatter_puts_unsolved_files_on_the_border(self):
        by_file = {os.path.basename(r["file"]): plot_bench.scatter_point(r, LIMIT) for r in self.rows}
        self.assertEqual(by_file["a.smt2"], (0.3, 0.5))
        self.assertEqual(by_file["b.smt2"], (3.0, LIMIT))    # korvel unknown
        self.assertEqual(by_file["c.smt2"], (LIMIT, LIMIT))  # both time out
        self.assertEqual(by_file["d.smt2"], (0.02, plot_bench.FLOOR))
        self.assertEqual(by_file["e.smt2"], (0.05, LIMIT))   # a wrong answer is not solved
        self.assertEqual(by_file["g.smt2"], (LIMIT, 2.0))    # z3 unknown

    def test_draws_both_pictures(self):
        with tempfile.TemporaryDirectory() as out:
            paths = plot_bench.draw(FIXTURE, out, LIMIT)
            self.assertEqual([os.path.basename(p) for p in paths], ["bench-cactus.png", "bench-scatter.png"])
            for p in paths:
                with open(p, "rb") as f:
                    data = f.read()
                self.assertTrue(data.startswith(b"\x89PNG\r\n\x1a\n"), p)
                self.assertGreater(len(data), 10000, p)

    def test_a_results_file_without_korvel_is_refused(self):
        with tempfile.TemporaryDirectory() as out:
            bad = os.path.join(out, "bad.tsv")
            with open(bad, "w") as f:
                f.write("file\tlogic\tz3\tz3_seconds\nx.smt2\tQF_NIA\tsat\t0.1\n")
            with self.assertRaises(ValueError):
                plot_bench.draw(bad, out, LIMIT)


if __name__ == "__main__":
    unittest.main()
