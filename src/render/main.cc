#include <string>
#include <vector>

#include "port/posix_env.h"
#include "render/reelcalc_render.h"

int main(int argc, char** argv) {
  // Standard streams stay open on their numbers for the whole run, so
  // that no file it opens takes their place and receives its messages.
  const unsigned closed = reelcalc::hold_closed_standard_streams();
  return reelcalc::run_reelcalc_render(
      reelcalc::system_env(), std::vector<std::string>(argv + 1, argv + argc), (closed & 2u) == 0);
}
