// The driver's settings record (see options.hpp).
#include "src/main_options.hpp"

namespace Main {

Options& options() {
  static Options o;
  return o;
}

}  // namespace Main
