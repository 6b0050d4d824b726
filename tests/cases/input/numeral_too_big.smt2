(set-logic QF_LIA)
(declare-fun x () Int)
(assert (> x 99999999999999999999))
