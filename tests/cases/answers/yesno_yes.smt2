(set-logic QF_LIA)
(declare-fun x () Int)
(assert (= (+ x 3) 0))
(check-sat)
