// atlastool: makes and checks atlas descriptions; see cli.h and `atlastool --help`.
#include "tools/atlastool/cli.h"

#include <iostream>

int main(int argc, char** argv) {
    return atlastool::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
