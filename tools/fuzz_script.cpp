// libFuzzer target: any script ends in a normal run or a `line N:` error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "sim/simulator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out, err;
  ms::Simulator sim(out);
  sim.set_write_shots(false);
  sim.set_tick_budget(20'000);
  const int status = sim.Run(script, err);
  const std::string e = err.str();
  const bool well_formed = (status == 0 && e.empty()) ||
                           (status == 2 && e.rfind("line ", 0) == 0 && e.find('\n') == e.size() - 1);
  if (!well_formed) std::abort();
  return 0;
}
