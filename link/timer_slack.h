// The link times its waits to a fraction of a character, and a simulated
// controller answers to the microsecond; the kernel's default timer slack of
// 50 us would be added to every such wait. Programs that drive a line call
// this once at start, before they make threads (which inherit it).
#pragma once

namespace kvx {

void useFineTimerSlack();

}  // namespace kvx
