#include "link/delay.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "link/host.h"

namespace kvx {

void delayMs(Host& host, unsigned ms)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(ms);
    if (ms <= 1) {
        std::this_thread::sleep_until(deadline);
        return;
    }
    // Short sleeps between event checks keep the window responsive without
    // spinning a core.
    constexpr auto slice = std::chrono::microseconds(500);
    for (auto now = clock::now(); now < deadline; now = clock::now()) {
        host.processEvents();
        std::this_thread::sleep_for(std::min<clock::duration>(slice, deadline - clock::now()));
    }
}

}  // namespace kvx
