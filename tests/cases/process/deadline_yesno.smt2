; No positive solution exists; with wide variables the search outlasts -t.
(set-logic QF_NIA)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(assert (>= x 1))
(assert (>= y 1))
(assert (= (+ (* x x x) (* y y y)) (* z z z)))
(check-sat)
