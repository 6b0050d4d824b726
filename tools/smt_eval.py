#!/usr/bin/env python3
"""Independent check of a model against an SMT-LIB 2 problem.

Usage: smt_eval.py PROBLEM.smt2 MODEL

MODEL is korvel's output: an optional answer line, then lines "name = value".
Values use korvel's number text (integers, fractions "p/q", roots "sqrt(2)",
"-sqrt(2)", "q sqrt(2)" written "3/2sqrt(2)", sums "p+q sqrt(2)") or "true" /
"false". Every assertion of the problem is evaluated under the model with
exact arithmetic in Q(sqrt 2); an Int variable must have an integer value.

Exit status: 0 when every assertion holds, 1 when one does not (it is
printed), 2 when the problem or the model cannot be read.

The evaluator is written from the SMT-LIB 2 standard, not from korvel's
reader: it is the harness's own second opinion.
"""
import sys
import threading
from fractions import Fraction


class Unreadable(Exception):
    pass


class Num:
    """a + b*sqrt(2), a and b rational."""

    __slots__ = ("a", "b")

    def __init__(self, a, b=Fraction(0)):
        self.a = Fraction(a)
        self.b = Fraction(b)

    def __add__(self, o):
        return Num(self.a + o.a, self.b + o.b)

    def __sub__(self, o):
        return Num(self.a - o.a, self.b - o.b)

    def __mul__(self, o):
        return Num(self.a * o.a + 2 * self.b * o.b, self.a * o.b + self.b * o.a)

    def __neg__(self):
        return Num(-self.a, -self.b)

    def sign(self):
        p, q = self.a, self.b
        sp = (p > 0) - (p < 0)
        sq = (q > 0) - (q < 0)
        if sq == 0:
            return sp
        if sp == 0 or sp == sq:
            return sq if sp == 0 else sp
        # opposite signs: compare p^2 with 2 q^2
        c = p * p - 2 * q * q
        return sp if c > 0 else (sq if c < 0 else 0)

    def __eq__(self, o):
        return self.a == o.a and self.b == o.b

    def is_int(self):
        return self.b == 0 and self.a.denominator == 1

    def __repr__(self):
        return "%s+%ssqrt(2)" % (self.a, self.b) if self.b else str(self.a)


def parse_number(text):
    t = text.strip()
    if t == "-&":
        raise Unreadable("minus infinity in a model")
    k = t.find("sqrt(")
    if k < 0:
        return Num(Fraction(t))
    if not t.endswith(")") or t[k + 5:-1] != "2":
        raise Unreadable("root other than sqrt(2): " + t)
    head = t[:k]
    plus = head.rfind("+")
    rat, coef = (head[:plus], head[plus + 1:]) if plus >= 0 else ("", head)
    b = Fraction(1) if coef == "" else Fraction(-1) if coef == "-" else Fraction(coef)
    return Num(Fraction(rat) if rat else Fraction(0), b)


def tokens(text):
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c in " \t\r\n":
            i += 1
        elif c == ";":
            while i < n and text[i] != "\n":
                i += 1
        elif c in "()":
            yield c
            i += 1
        elif c == "|":
            j = text.index("|", i + 1)
            yield text[i:j + 1]
            i = j + 1
        elif c == '"':
            j = text.index('"', i + 1)
            yield text[i:j + 1]
            i = j + 1
        else:
            j = i
            while j < n and text[j] not in " \t\r\n();":
                j += 1
            yield text[i:j]
            i = j


def sexprs(text):
    stack = [[]]
    for t in tokens(text):
        if t == "(":
            stack.append([])
        elif t == ")":
            if len(stack) == 1:
                raise Unreadable("unbalanced )")
            e = stack.pop()
            stack[-1].append(e)
        else:
            stack[-1].append(t)
    if len(stack) != 1:
        raise Unreadable("unbalanced (")
    return stack[0]


def chain(op, xs):
    return all(op(xs[i], xs[i + 1]) for i in range(len(xs) - 1))


class Evaluator:
    def __init__(self, values):
        self.values = values  # name -> Num or bool

    def eval(self, e, env):
        if isinstance(e, str):
            if e in env:
                return env[e]
            if e == "true":
                return True
            if e == "false":
                return False
            if e[0].isdigit():
                return Num(Fraction(int(e)))
            if e in self.values:
                return self.values[e]
            raise Unreadable("no value for " + e)
        head = e[0]
        if isinstance(head, list):
            if len(e) == 1:
                return self.eval(head, env)
            raise Unreadable("application of a term")
        if head == "let":
            new = dict(env)
            for name, value in e[1]:
                new[name] = self.eval(value, env)
            return self.eval(e[2], new)
        if head in ("ite", "if_then_else"):
            return self.eval(e[2], env) if self.eval(e[1], env) else self.eval(e[3], env)
        args = [self.eval(a, env) for a in e[1:]]
        if head == "not":
            return not args[0]
        if head == "and":
            return all(args)
        if head == "or":
            return any(args)
        if head in ("iff", "="):
            return chain(lambda x, y: x == y, args)
        if head == "distinct":
            return all(args[i] != args[j] for i in range(len(args)) for j in range(i + 1, len(args)))
        if head == "xor":
            r = False
            for a in args:
                r = r != a
            return r
        if head in ("implies", "=>"):
            r = args[-1]
            for a in reversed(args[:-1]):
                r = (not a) or r
            return r
        if head == "+":
            r = Num(0)
            for a in args:
                r = r + a
            return r
        if head == "*":
            r = Num(1)
            for a in args:
                r = r * a
            return r
        if head in ("-", "~"):
            if len(args) == 1:
                return -args[0]
            r = args[0]
            for a in args[1:]:
                r = r - a
            return r
        if head == ">":
            return chain(lambda x, y: (x - y).sign() > 0, args)
        if head == ">=":
            return chain(lambda x, y: (x - y).sign() >= 0, args)
        if head == "<":
            return chain(lambda x, y: (x - y).sign() < 0, args)
        if head == "<=":
            return chain(lambda x, y: (x - y).sign() <= 0, args)
        raise Unreadable("unknown operator " + str(head))


def read_model(text):
    values = {}
    for line in text.splitlines():
        if " = " not in line:
            continue
        name, value = line.split(" = ", 1)
        value = value.strip()
        if value in ("true", "false"):
            values[name] = value == "true"
        else:
            values[name] = parse_number(value)
    return values


def check(problem_text, model_text):
    """None when the model satisfies the problem, else the reason."""
    values = read_model(model_text)
    ev = Evaluator(values)
    for cmd in sexprs(problem_text):
        if not isinstance(cmd, list) or not cmd:
            continue
        if cmd[0] in ("declare-fun", "declare-const"):
            name, sort = cmd[1], cmd[-1]
            if name not in values:
                return "no value for declared " + name
            v = values[name]
            if sort == "Bool" and not isinstance(v, bool):
                return name + " is not a truth value"
            if sort in ("Int", "Real") and not isinstance(v, Num):
                return name + " is not a number"
            if sort == "Int" and not v.is_int():
                return "Int variable %s = %r" % (name, v)
        elif cmd[0] == "assert":
            if ev.eval(cmd[1], {}) is not True:
                return "assertion does not hold: " + show(cmd[1])
    return None


def show(e, limit=200):
    s = e if isinstance(e, str) else "(" + " ".join(show(x, limit) for x in e) + ")"
    return s if len(s) <= limit else s[:limit] + "..."


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    problem = open(sys.argv[1]).read()
    model = open(sys.argv[2]).read() if sys.argv[2] != "-" else sys.stdin.read()
    result = {}

    def work():
        try:
            result["r"] = check(problem, model)
        except (Unreadable, ValueError, ZeroDivisionError, IndexError) as e:
            result["error"] = str(e)

    sys.setrecursionlimit(1000000)
    threading.stack_size(512 * 1024 * 1024)
    t = threading.Thread(target=work)
    t.start()
    t.join()
    if "error" in result:
        print("unreadable: " + result["error"])
        return 2
    if result.get("r"):
        print(result["r"])
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
