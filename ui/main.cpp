// Process entry of molvane.
#include "ui/MolvaneWindow.h"

#include <iostream>

int main(int argc, char** argv) {
    return RunMolvaneWindow(argc, argv, std::cout, std::cerr);
}
