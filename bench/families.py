#!/usr/bin/env python3
"""Generated problem families whose size grows with one number n.

- products: n products of two variables, each equal to a small constant
  (x_i * y_i = c_i, a multiplier per product);
- chain: a chain of n additions s_0 = 0, s_{i+1} = s_i + x_i, s_n >= 3;
- flatsum: one flat sum of n variables equal to 3.

Every member is satisfiable with 3-bit inputs and 4-bit helpers
("-ib 3 -ob 4"), the widths the scaling benchmark and the SAT study use.
The text is SMT-LIB 2 in the subset that korvel reads and that z3 reads as is.

Usage as a program: families.py FAMILY N > file.smt2
"""
import os
import sys

FAMILIES = ("products", "chain", "flatsum")

# Products of two values in 0..7, so that every x_i * y_i = c_i has models.
_PRODUCTS = (6, 4, 12, 3, 10, 8, 2, 15)


def _declare(names, lines):
    for v in names:
        lines.append("(declare-fun %s () Int)" % v)


def products(n):
    lines = ["(set-logic QF_NIA)"]
    _declare(["x%d" % i for i in range(n)] + ["y%d" % i for i in range(n)], lines)
    for i in range(n):
        lines.append("(assert (= (* x%d y%d) %d))" % (i, i, _PRODUCTS[i % len(_PRODUCTS)]))
    return lines


def chain(n):
    lines = ["(set-logic QF_LIA)"]
    _declare(["s%d" % i for i in range(n + 1)] + ["x%d" % i for i in range(n)], lines)
    lines.append("(assert (= s0 0))")
    for i in range(n):
        lines.append("(assert (= s%d (+ s%d x%d)))" % (i + 1, i, i))
    lines.append("(assert (>= s%d 3))" % n)
    return lines


def flatsum(n):
    lines = ["(set-logic QF_LIA)"]
    names = ["x%d" % i for i in range(n)]
    _declare(names, lines)
    lines.append("(assert (= (+ %s) 3))" % " ".join(names))
    return lines


def text(family, n):
    """The SMT-LIB 2 text of one member of a family."""
    build = {"products": products, "chain": chain, "flatsum": flatsum}[family]
    return "\n".join(build(n) + ["(check-sat)", ""])


def write(directory, family, n):
    """Writes DIRECTORY/FAMILY-N.smt2 (unless it is there already) and returns its path."""
    os.makedirs(directory, exist_ok=True)
    path = os.path.join(directory, "%s-%d.smt2" % (family, n))
    if not os.path.exists(path):
        tmp = path + ".tmp%d" % os.getpid()
        with open(tmp, "w") as f:
            f.write(text(family, n))
        os.replace(tmp, path)
    return path


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in FAMILIES:
        sys.stderr.write("usage: families.py {%s} N\n" % "|".join(FAMILIES))
        sys.exit(2)
    sys.stdout.write(text(sys.argv[1], int(sys.argv[2])))
