/*
 * Program entry: it only passes the arguments to TessivoxMain and returns its result.
 */
#include "PXAutoCreatedForms.h"

int main(int argc, char** argv) { return TessivoxMain(argc, argv); }
