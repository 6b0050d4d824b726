// The actions the two readers' machines share.
#include "src/reader_machine.hpp"

namespace ReaderMachine {

using namespace SmtFormula;

std::int64_t of_numeral(const std::string& text) {
  const std::uint64_t limit = std::uint64_t(1) << 63;
  if (text.empty()) throw platform::Failure("int_of_string");
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw platform::Failure("int_of_string");
    std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Rejects a digit when v * 10 + d would pass 2^63: with v = 922337203685477580, a last digit 8
    // is accepted (giving exactly 2^63) and 9 is not.
    if (v > (limit - d) / 10) throw platform::Failure("int_of_string");
    v = v * 10 + d;
  }
  return static_cast<std::int64_t>(v);  // 2^63 wraps to -2^63
}

SmtProp xor_chain(const std::vector<SmtProp>& fs) {
  // Each pair of operands becomes "not (a iff b)", the two-operand exclusive or.
  return Ops::big([](SmtProp a, SmtProp b) { return SmtNot(Ops::iff(a, b)); }, SmtFalse(), fs);
}

SmtProp ite_formula(SmtProp c, SmtProp a, SmtProp b) {
  return Ops::or_(Ops::and_(c, a), Ops::and_(SmtNot(c), b));
}

}  // namespace ReaderMachine
