(benchmark b
:logic QF_LIA
:extrafuns ((x Int))
:assumption false
:formula (> x 1))
