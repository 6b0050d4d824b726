(set-logic QF_NRA)
(declare-fun x () Real)
(assert (= (* 3 x) 1))
(check-sat)
