// Draws the cells of a TextPage that a paint covers, in a fixed-pitch font.
// Per row: one fill for each run of cells with the same background, and one
// glyph run for each foreground colour, every glyph at its own cell, so no
// text is shaped and nothing outside the paint is laid out. The pixels are
// those of drawing the cells one by one, left to right: a glyph wider than its
// cell is cut at the next cell's edge where that cell is filled.
#pragma once

#include <QFont>
#include <QRawFont>
#include <QSize>

#include <array>
#include <optional>

#include "services/text_page.h"

class QPainter;
class QRect;

namespace kvx {

// Cells left unfilled, so that what was painted beneath them shows: those on
// `background`, or only the blank ones among them.
struct ShowThrough {
    PageColour background = PageColour::White;
    bool blankCellsOnly = true;
};

class PagePainter {
public:
    explicit PagePainter(const QFont& font);

    const QFont& font() const { return font_; }
    // One character cell, in pixels.
    QSize cellSize() const { return cell_; }

    // Draws columns `first` to `last` of page row `row`, the row's cells
    // starting at `left` (column 0) and `top`.
    void drawRow(QPainter& painter, const TextPage& page, int row, int first, int last, int left, int top,
                 std::optional<ShowThrough> showThrough) const;

private:
    // A glyph of the raw font for each character, 0 where the font has none.
    std::array<quint32, 256> glyphs_{};
    // Characters whose ink reaches past their cell on the right.
    std::array<bool, 256> overhangs_{};
    QFont font_;
    QRawFont raw_;
    QSize cell_;
    int ascent_ = 0;
};

}  // namespace kvx
