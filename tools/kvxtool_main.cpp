/*
 * Sets fine timer slack, then exits with the status runKvxtool returns.
 */
#include <iostream>

#include "link/timer_slack.h"
#include "tools/kvxtool_cli.h"

int main(int argc, char** argv)
{
    kvx::useFineTimerSlack();
    return kvx::runKvxtool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
