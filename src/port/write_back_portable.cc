#include "port/write_back.h"

namespace reelcalc {

void start_write_back(int) {}

}  // namespace reelcalc
