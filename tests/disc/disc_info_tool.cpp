// disc_info_tool SOURCE: the --disc-info routine on its own, for the vcd-info cross-check.
#include "disc/disc_info.h"

int main(int argc, char** argv) { return RunDiscInfo(argc > 1 ? argv[1] : nullptr); }
