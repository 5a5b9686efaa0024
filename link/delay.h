// Waiting without freezing the window.
#pragma once

namespace kvx {

class Host;

// Waits ms milliseconds against the monotonic clock; a wait of more than 1 ms
// keeps handling window events meanwhile, a 1 ms wait handles none.
void delayMs(Host& host, unsigned ms);

}  // namespace kvx
