#include "app/Entry.h"

int main(int argc, char** argv) { return RunQuorvex(argc, argv); }
