(set-logic QF_LRA)
(declare-fun x () Real)
(assert (= (* 2 x) 1))
(check-sat)
