// The etched frame of the text screens: two one-pixel lines around a rectangle,
// white on the outer top and left lines and the inner bottom and right lines,
// black on the inner top and left lines and the outer bottom and right lines.
#pragma once

class QPainter;
class QRect;

namespace kvx {

// Draws the frame on the outermost two pixels of `rect` (its edges inclusive, as
// QRect counts them): white first, then black. Nothing is drawn for a rectangle
// narrower or lower than two pixels. The painter's pen and brush are untouched.
void drawEtchedFrame(QPainter& painter, const QRect& rect);

}  // namespace kvx
