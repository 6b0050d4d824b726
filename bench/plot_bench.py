#!/usr/bin/env python3
"""Draws the two pictures of `make bench` from its per-file results file.

- bench-cactus.png: for each solver, the number of problems solved (a "sat" or
  "unsat" that is not wrong) within t seconds against t, one line per solver;
  one subplot per logic and one over all files.
- bench-scatter.png: korvel's time against z3's per file, log-log, with the
  diagonal; a file that a solver did not solve (timeout, unknown, error,
  wrong) sits on the border at the time limit.

Usage: plot_bench.py RESULTS.tsv OUTDIR [--limit SECONDS]
RESULTS.tsv has the columns file, logic and, per solver, SOLVER and
SOLVER_seconds (bench-results.tsv of run_bench.py).
"""
import argparse
import csv
import math
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

SOLVERS = ("korvel", "korvel-comp", "z3", "cvc5")
SOLVED = ("sat", "unsat")
# times below this are drawn at it: a log axis has no 0
FLOOR = 0.01


def read(tsv):
    with open(tsv) as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    if not rows:
        raise ValueError("%s has no results" % tsv)
    solvers = [s for s in SOLVERS if s in rows[0] and s + "_seconds" in rows[0]]
    if "korvel" not in solvers:
        raise ValueError("%s has no korvel column" % tsv)
    return rows, solvers


def solved_times(rows, solver):
    """The sorted times of the files the solver solved (at least FLOOR)."""
    return sorted(max(float(r[solver + "_seconds"]), FLOOR) for r in rows if r[solver] in SOLVED)


def cactus_line(times, limit):
    """(xs, ys) of a step line: ys[i] files solved from time xs[i] on, held flat to the limit."""
    return [FLOOR] + times + [limit], [0] + list(range(1, len(times) + 1)) + [len(times)]


def scatter_point(row, limit):
    """(z3 time, korvel time) of one file; a file a solver did not solve sits at the limit."""
    def at(s):
        return max(float(row[s + "_seconds"]), FLOOR) if row[s] in SOLVED else limit

    return at("z3"), at("korvel")


def cactus(rows, solvers, limit, path):
    logics = sorted({r["logic"] for r in rows})
    panels = logics + ["all"]
    cols = min(3, len(panels))
    nrows = math.ceil(len(panels) / cols)
    fig, axes = plt.subplots(nrows, cols, figsize=(5 * cols, 4 * nrows), squeeze=False)
    for i, logic in enumerate(panels):
        ax = axes[i // cols][i % cols]
        mine = [r for r in rows if logic in ("all", r["logic"])]
        for s in solvers:
            times = solved_times(mine, s)
            xs, ys = cactus_line(times, limit)
            ax.step(xs, ys, where="post", label="%s (%d)" % (s, len(times)))
        ax.set_xscale("log")
        ax.set_xlim(FLOOR, limit)
        ax.set_ylim(0, len(mine) + 1)
        ax.set_title("%s: %d files" % (logic, len(mine)))
        ax.set_xlabel("time limit t (s)")
        ax.set_ylabel("solved within t")
        ax.grid(True, which="both", alpha=0.3)
        ax.legend(loc="upper left", fontsize="small")
    for j in range(len(panels), nrows * cols):
        axes[j // cols][j % cols].axis("off")
    fig.suptitle("Solved within t seconds (sat or unsat, model checked), per solver")
    fig.tight_layout()
    fig.savefig(path, dpi=100)
    plt.close(fig)


def scatter(rows, limit, path):
    fig, ax = plt.subplots(figsize=(6, 6))
    for logic in sorted({r["logic"] for r in rows}):
        mine = [r for r in rows if r["logic"] == logic]
        points = [scatter_point(r, limit) for r in mine]
        ax.scatter([p[0] for p in points], [p[1] for p in points], s=18, alpha=0.7, label=logic)
    ax.plot([FLOOR, limit], [FLOOR, limit], color="gray", linewidth=1)
    ax.axhline(limit, color="gray", linestyle=":", linewidth=1)
    ax.axvline(limit, color="gray", linestyle=":", linewidth=1)
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlim(FLOOR * 0.8, limit * 1.25)
    ax.set_ylim(FLOOR * 0.8, limit * 1.25)
    ax.set_xlabel("z3 time (s)")
    ax.set_ylabel("korvel time (s)")
    ax.set_title("korvel against z3 per file (below the diagonal: korvel faster;\n"
                 "on the dotted border: not solved within %g s)" % limit, fontsize="medium")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(loc="upper left", fontsize="small")
    fig.tight_layout()
    fig.savefig(path, dpi=100)
    plt.close(fig)


def draw(tsv, outdir, limit):
    """Writes both pictures into OUTDIR and returns their paths."""
    rows, solvers = read(tsv)
    paths = [os.path.join(outdir, "bench-cactus.png"), os.path.join(outdir, "bench-scatter.png")]
    cactus(rows, solvers, limit, paths[0])
    if "z3" in solvers:
        scatter(rows, limit, paths[1])
    else:
        paths = paths[:1]
    return paths


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("results")
    ap.add_argument("outdir")
    ap.add_argument("--limit", type=float, default=10.0)
    a = ap.parse_args()
    for p in draw(a.results, a.outdir, a.limit):
        print(p)
