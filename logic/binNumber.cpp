// The per-variable table of the encoder interface. See binNumber.hpp.
#include "logic/binNumber.hpp"

#include <memory>

namespace BinNumber {

MinfVec cache(EncodingState& s, const Formula::ArithVar& var) {
  State::Table<int, State::MinfVecRef>& table = s.var_table();
  if (const State::MinfVecRef* found = table.find(var.id)) return **found;
  MinfVec v = BinMinf::fresh(s, var.spec);
  s.var_table().add(var.id, std::make_shared<const MinfVec>(v));
  return v;
}

MinfVec of_arith(EncodingState& s, const Formula::ArithVar& var) { return cache(s, var); }

}  // namespace BinNumber
