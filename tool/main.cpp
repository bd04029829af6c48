/*
 * Program entry: returns RunKestrune's result as the exit status.
 */
#include "tool/run.h"


int main(int argc, char** argv) {
    return RunKestrune(argc, argv);
}
