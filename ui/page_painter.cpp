#include "ui/page_painter.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <vector>

namespace kvx {

namespace {

QColor qtColour(PageColour colour)
{
    return QColor::fromRgb(static_cast<QRgb>(colour));
}

unsigned char code(char character)
{
    return static_cast<unsigned char>(character);
}

// The glyphs of one foreground colour on a row.
struct ColourRun {
    PageColour colour = PageColour::Black;
    std::vector<int> columns;
};

}  // namespace

PagePainter::PagePainter(const QFont& font) : font_(font), raw_(QRawFont::fromFont(font))
{
    const QFontMetrics metrics(font_);
    cell_ = {std::max(metrics.horizontalAdvance('M'), 1), std::max(metrics.height(), 1)};
    ascent_ = metrics.ascent();
    if (!raw_.isValid())
        return;
    for (int c = 0; c < 256; ++c) {
        // Controls and the soft hyphen are left to text drawing, which shows them its own way.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD)
            continue;
        const QList<quint32> found = raw_.glyphIndexesForString(QString(QChar::fromLatin1(static_cast<char>(c))));
        if (found.size() != 1)
            continue;
        glyphs_[static_cast<std::size_t>(c)] = found[0];
        // Half a pixel of room for the hinting, which may widen the outline.
        const QRectF ink = raw_.boundingRect(found[0]);
        overhangs_[static_cast<std::size_t>(c)] = ink.left() < 0 || ink.right() > cell_.width() - 0.5;
    }
}

void PagePainter::drawRow(QPainter& painter, const TextPage& page, int row, int first, int last, int left, int top,
                          std::optional<ShowThrough> showThrough) const
{
    first = std::max(first, 0);
    last = std::min(last, page.columns() - 1);
    if (first > last || row < 0 || row >= page.rows())
        return;
    const int w = cell_.width();
    const int h = cell_.height();
    const auto filled = [&](int column) {
        const PageCell& c = page.cell(column, row);
        return !(showThrough && c.background == showThrough->background
                 && (c.character == ' ' || !showThrough->blankCellsOnly));
    };

    // The backgrounds, a run of one colour at a time.
    for (int column = first; column <= last;) {
        if (!filled(column)) {
            ++column;
            continue;
        }
        const PageColour background = page.cell(column, row).background;
        int end = column + 1;
        while (end <= last && filled(end) && page.cell(end, row).background == background)
            ++end;
        painter.fillRect(QRect(left + column * w, top, (end - column) * w, h), qtColour(background));
        column = end;
    }

    // The glyphs, by colour; a character the font lacks is drawn as text.
    std::vector<ColourRun> runs;
    for (int column = first; column <= last; ++column) {
        const PageCell& c = page.cell(column, row);
        if (c.character == ' ')
            continue;
        if (glyphs_[code(c.character)] == 0) {
            painter.setPen(qtColour(c.foreground));
            painter.setFont(font_);
            painter.drawText(left + column * w, top + ascent_, QString(QChar::fromLatin1(c.character)));
            continue;
        }
        auto run = std::find_if(runs.begin(), runs.end(), [&](const ColourRun& r) { return r.colour == c.foreground; });
        if (run == runs.end())
            run = runs.insert(runs.end(), ColourRun{c.foreground, {}});
        run->columns.push_back(column);
    }

    // Drawn cell by cell, a glyph wider than its cell is cut where the next
    // cell is filled after it. A run whose glyphs all fit is one call; one
    // with a glyph that spills into a filled cell is drawn in two halves, odd
    // and even columns, each kept out of the cells its glyphs spill into.
    const auto cutBy = [&](int column) {
        return overhangs_[code(page.cell(column, row).character)] && column < last && filled(column + 1);
    };
    for (const ColourRun& run : runs) {
        const bool cut = std::any_of(run.columns.begin(), run.columns.end(), cutBy);
        for (int half = 0; half < (cut ? 2 : 1); ++half) {
            QList<quint32> glyphs;
            QList<QPointF> positions;
            QRegion keepOut;
            for (int column : run.columns) {
                if (cut && column % 2 != half)
                    continue;
                glyphs.append(glyphs_[code(page.cell(column, row).character)]);
                positions.append(QPointF(left + column * w, top + ascent_));
                if (cut && cutBy(column))
                    keepOut += QRect(left + (column + 1) * w, top, w, h);
            }
            if (glyphs.isEmpty())
                continue;
            QGlyphRun glyphRun;
            glyphRun.setRawFont(raw_);
            glyphRun.setGlyphIndexes(glyphs);
            glyphRun.setPositions(positions);
            painter.setPen(qtColour(run.colour));
            if (keepOut.isEmpty()) {
                painter.drawGlyphRun(QPointF(0, 0), glyphRun);
                continue;
            }
            painter.save();
            const QRect band(left + (first - 1) * w, top - h, (last - first + 3) * w, 3 * h);
            painter.setClipRegion(QRegion(band) - keepOut, Qt::IntersectClip);
            painter.drawGlyphRun(QPointF(0, 0), glyphRun);
            painter.restore();
        }
    }
}

}  // namespace kvx
