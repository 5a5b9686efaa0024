// Events handled in place: a wait on the line (delayMs) or a long tick keeps
// the windows painting by handling the pending events from inside the code
// that waits. Some window's code then lies below on the stack, so a window
// closed meanwhile must not be destroyed before that code has returned (the
// screens' close waits for it, see ScreenWindow).
#pragma once

namespace kvx {

// Handles the pending events, counted as handled in place.
void handleEventsInPlace();

// Whether events are being handled in place right now.
bool handlingEventsInPlace();

}  // namespace kvx
