// Paints a TextPage in the screen font, one character cell per character.
#pragma once

#include <QFont>
#include <QWidget>

#include "services/text_page.h"

namespace kvx {

class TextPageView : public QWidget {
public:
    TextPageView(const TextPage& page, const QFont& font, QWidget* parent = nullptr);

    // The size of one character cell, in pixels.
    QSize cellSize() const;
    QSize sizeHint() const override;
    // Repaints when the page changed since the last paint.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    // Where a page row is drawn: by default row after row from the top.
    virtual int rowTop(int row) const;

private:
    const TextPage& page_;
};

}  // namespace kvx
