// A measuring hook for the SAT search: the environment variable
// KORVEL_CADICAL_OPTIONS overrides CaDiCaL options on every solver the
// adapter creates, so that option sets can be compared without a rebuild
// (bench/cadical-study does that). It is not a user setting: korvel's own
// choice stays in `interface::get_solver`.
//
// The value is a comma-separated list of "name=value" items, applied in order
// after the adapter's settings: "config=NAME" runs CaDiCaL's `configure`
// (NAME one of its configurations: "default", "plain", "sat", "unsat"; it
// overwrites options, and "default" puts back every CaDiCaL default, korvel's
// first-decisions-false included), any other name is CaDiCaL's option of that
// name, set to the integer value.
// An unknown option or configuration, a value that is not an integer or that
// lies outside the option's range, is reported on standard error and ends the
// process with status 2: a measurement must not silently run other settings.
#pragma once

namespace CaDiCaL {
class Solver;
}

namespace interface {

// Applies KORVEL_CADICAL_OPTIONS (when set and not empty) to a solver that has
// not received clauses yet.
void apply_measuring_options(CaDiCaL::Solver& solver);

}  // namespace interface
