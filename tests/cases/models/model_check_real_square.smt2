; A real model such as x0 = 8388608sqrt(2) has a square (2^47) and a
; product with 127 whose comparison overflows 64-bit parts: the model check
; must decide it on the true values.
(set-logic QF_NRA)
(declare-fun x0 () Real)
(assert (or (> x0 (* x0 127)) (< x0 (* x0 x0))))
(check-sat)
