(benchmark neg
:logic QF_LIA
:extrafuns ((x Int))
:assumption (= (+ x 3) 0)
:formula true)
