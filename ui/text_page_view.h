// Paints a TextPage in a fixed-pitch font, one character cell per character,
// and repaints only the cells that changed since they were last shown: a page
// that changes a few cells many times a second (live values, a hex dump read
// over and over) costs a few small paints, not the whole page each time.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRegion>
#include <QWidget>

#include <optional>
#include <vector>

#include "services/text_page.h"
#include "ui/page_painter.h"

namespace kvx {

class TextPageView : public QWidget {
public:
    // How the page sits on the widget.
    struct Look {
        QPoint origin{0, 0};  // where cell (0, 0) is drawn
        QColor fill = Qt::white;  // what a paint fills first
        // Cells that show what is beneath them (the fill, frames, hints).
        std::optional<ShowThrough> showThrough = ShowThrough{PageColour::White, false};
    };

    TextPageView(const TextPage& page, const QFont& font, QWidget* parent = nullptr);
    TextPageView(const TextPage& page, const QFont& font, QWidget* parent, Look look);

    // The size of one character cell, in pixels.
    QSize cellSize() const { return painter_.cellSize(); }
    QSize sizeHint() const override;
    // Schedules a repaint of the cells that changed since the last refresh;
    // returns their area.
    QRegion refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    // What lies beneath the page in a paint of `area` (after the fill).
    virtual void paintBeneath(QPainter&, const QRect& /*area*/) {}
    // Where a page row is drawn: by default row after row from the origin.
    virtual int rowTop(int row) const;

private:
    const TextPage& page_;
    PagePainter painter_;
    Look look_;
    std::vector<PageCell> shown_;  // what the last refresh scheduled for painting
};

}  // namespace kvx
