(set-logic QF_LIA)
(declare-fun x () Int)
(frobnicate x)
