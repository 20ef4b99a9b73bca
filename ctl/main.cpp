// Process entry of molvanectl.
#include "ctl/MolvaneCtl.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Skips argv[0], the program's own name, so args holds only the given arguments.
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunMolvaneCtl(args, std::cout, std::cerr);
}
