#include <iostream>

#include "tools/kvxtool_cli.h"

int main(int argc, char** argv)
{
    return kvx::runKvxtool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
