; A termination proof step as an automated prover sends it: find a linear
; polynomial interpretation [f](x) = a*x + b, [g](x) = c*x + d over the
; naturals under which the rewrite rule f(g(x)) -> g(f(x)) decreases.
;   [f(g(x))] = a*c*x + a*d + b
;   [g(f(x))] = c*a*x + c*b + d
(set-logic QF_NIA)
(declare-fun a () Int)
(declare-fun b () Int)
(declare-fun c () Int)
(declare-fun d () Int)
(assert (>= a 1))
(assert (>= b 0))
(assert (>= c 1))
(assert (>= d 0))
(assert (>= (* a c) (* c a)))
(assert (> (+ (* a d) b) (+ (* c b) d)))
(check-sat)
