/*
 * Hands the arguments after the program's name to run_reelcalc_render.
 */
#include <string>
#include <vector>

#include "render/reelcalc_render.h"

int main(int argc, char** argv) {
  return reelcalc::run_reelcalc_render(std::vector<std::string>(argv + 1, argv + argc));
}
