(set-logic QF_LIA)
(assert true) ; no line feed at the end