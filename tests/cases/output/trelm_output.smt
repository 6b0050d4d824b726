(benchmark t
:logic QF_NIA
:extrafuns ((x Int) (y Int))
:assumption (or (> x 1) (>= y 2))
:formula (>= (* x (+ y 1)) 3))
