/*
 * Hands the arguments to run_shell and returns its exit code.
 */
#include "startup/shell_main.h"

int main(int argc, char** argv) { return orvanta::run_shell(argc, argv); }
