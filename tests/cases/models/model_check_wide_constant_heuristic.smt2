; The model check compares x with a constant near the 64-bit limit: the
; difference x - (-9223372036854775807) leaves the 64-bit range, and the
; check must still see that x = 14 (or any x > 5) satisfies both bounds.
(set-logic QF_LIA)
(declare-fun x () Int)
(assert (> x 5))
(assert (> x (- 9223372036854775807)))
(check-sat)
