/*
 * Sets the calling thread's timer slack to 1 us; a refusal goes unreported.
 */
#include "link/timer_slack.h"

#include <sys/prctl.h>

namespace kvx {

void useFineTimerSlack()
{
    constexpr unsigned long slackNs = 1000;
    prctl(PR_SET_TIMERSLACK, slackNs);
}

}  // namespace kvx
