/*
 * Process entry point; run_reelcalc's result becomes the exit status.
 */
#include "cli/reelcalc.h"

// Passing no method selects SearchMethod::kFast.
int main(int argc, char** argv) { return reelcalc::run_reelcalc(argc, argv); }
