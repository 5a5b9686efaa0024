// The etched frame of the text screens: two one-pixel lines around a rectangle,
// white on the outer top and left lines and the inner bottom and right lines,
// black on the inner top and left lines and the outer bottom and right lines;
// and the raised strip that holds a screen's buttons.
#pragma once

class QColor;
class QPainter;
class QRect;

namespace kvx {

// Draws the frame on the outermost two pixels of `rect` (its edges inclusive, as
// QRect counts them): white first, then black. Nothing is drawn for a rectangle
// narrower or lower than two pixels. The painter's pen and brush are untouched.
void drawEtchedFrame(QPainter& painter, const QRect& rect);

// Fills `rect` with `face`, lit by a white line along its top and shaded by a
// dark grey line along its bottom. The painter's pen is untouched.
void drawRaisedStrip(QPainter& painter, const QRect& rect, const QColor& face);

}  // namespace kvx
