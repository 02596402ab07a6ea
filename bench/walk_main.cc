// reelcalc with the plain walk in place of the fast search, so that whole
// runs of both can be timed and their reports compared.
#include "cli/reelcalc.h"

int main(int argc, char** argv) {
  return reelcalc::run_reelcalc(argc, argv, reelcalc::SearchMethod::kPlainWalk);
}
