// Painting the legend box that the multi-plot and the X-Y plot show under
// their plot: white with a black frame, texts in the plot font's character
// columns on its rows (row 0 the headers), the second cursor's columns in
// blue and the differences in red. Only texts that the paint reaches are
// laid out and drawn.
#pragma once

#include <QColor>
#include <QRect>
#include <QRegion>

#include <string>

#include "plots/plot_axis.h"
#include "plots/plot_legend.h"

class QPainter;

namespace kvx {

class LegendPainter {
public:
    // Fills and frames the box; `exposed`: what the paint reaches.
    LegendPainter(QPainter& painter, const QRect& box, CharCell cell, const QRegion& exposed);

    // Whether the paint reaches a row.
    bool rowExposed(int row) const;
    // Row 0: every header, or those of the cursor readouts only.
    void headers(bool readoutsOnly);
    void text(int row, int column, const std::string& text, QColor colour);
    void readouts(int row, const legend::Readouts& readouts);
    // A row's columns from `column` on, `width` characters, filled black (the selected trace).
    void invert(int row, int column, int width);
    // A line of the trace's colour and width across the row's middle, from column `from` to `to`.
    void swatch(int row, int from, int to, QColor colour, int width);

private:
    QPainter& painter_;
    QRect box_;
    CharCell cell_;
    QRegion exposed_;
    int ascent_;
};

}  // namespace kvx
