(set-logic QF_LIA)
(assert (> x 1))
