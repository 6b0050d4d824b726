// The constructor and the one update of the encoding state.
#include "logic/state.hpp"

namespace State {

EncodingState incr_id(const EncodingState& s) {
  EncodingState c = s;
  c.next_id = s.next_id + 1;
  return c;
}

Table<int, MinfVecRef>& get_tbl(const EncodingState& s) { return s.var_table(); }

EncodingState init(int dbits, int obits) {
  EncodingState s;
  s.next_id = 0;
  s.tables = std::make_shared<Tables>();
  s.dbits = dbits;
  s.obits = obits;
  return s;
}

}  // namespace State
