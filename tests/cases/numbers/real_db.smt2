(set-logic QF_NRA)
(declare-fun x () Real)
(assert (= (* 2 x) 1))
(check-sat)
