/*
 * Hands the command line to run_reelcalc_list, whose result becomes the exit status.
 */
#include "list/reelcalc_list.h"

int main(int argc, char** argv) { return reelcalc::run_reelcalc_list(argc, argv); }
