#include "cli/command.h"

int main(int argc, char** argv) { return yol_main(argc, argv); }
