// Paints a TextPage in a fixed-pitch font, each cell in its own colours, and
// repaints only the cells that changed since they were last painted: a page
// that changes a few cells many times a second (a hex dump read over and
// over) costs a few small paints, not the whole page each time.
#pragma once

#include <QFont>
#include <QRegion>
#include <QWidget>

#include <vector>

#include "services/text_page.h"

namespace kvx {

class ChangedCellsView : public QWidget {
public:
    ChangedCellsView(const TextPage& page, const QFont& font, QWidget* parent = nullptr);

    // The size of one character cell, in pixels.
    QSize cellSize() const;
    QSize sizeHint() const override;
    // Schedules a paint of the cells that changed; returns their area.
    QRegion refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TextPage& page_;
    QSize cell_;
    int ascent_ = 0;
    std::vector<PageCell> shown_;  // what the last refresh scheduled for painting
};

}  // namespace kvx
