// Keeping windows on the desktop: a place and size from PELORIN.INI or a
// layout file is brought within the area the desktop offers, so that a window
// can neither vanish off the screen nor grow to a size no screen shows.
#pragma once

#include "services/window_registry.h"

namespace kvx {

// `frame` made no larger than `area` (and at least one pixel each way), then
// moved by the least amount that puts it wholly inside `area`. An empty area
// (no screen known) leaves the frame as it is.
ScreenRect clampToArea(const ScreenRect& frame, const ScreenRect& area);

}  // namespace kvx
