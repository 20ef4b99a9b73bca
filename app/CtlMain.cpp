// Process entry of molvanectl: the command line over the window's controller.
#include "app/KeyboardCtlController.h"
#include "ctl/MolvaneCtl.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunMolvaneCtl(args, OpenKeyboardCtlController, std::cout, std::cerr);
}
