/*
 * Hands the command line to TBProgram::run() and returns its result.
 */
#include "app/TBProgram.h"

int main(int argc, char *argv[]) {
    return TBProgram::run(argc, argv);
}
