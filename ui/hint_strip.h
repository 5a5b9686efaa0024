// The hint strip of a panel: while the mouse is over one of the toolbar
// buttons it follows, that button's hint is written at the top of the panel,
// at the button's own left edge (at least 3 pixels in), in the program's
// ordinary font on white, and erased when the mouse leaves the button.
#pragma once

#include <QObject>
#include <QString>

#include <map>

class QPainter;
class QToolButton;
class QWidget;

namespace kvx {

class HintStrip : public QObject {
public:
    // The strip is drawn on `panel`, which paints it with paint().
    explicit HintStrip(QWidget& panel);

    void follow(QToolButton& button, const QString& hint);
    // Shows `text` at `x` (at least 3); an empty text erases the strip.
    void show(const QString& text, int x);
    const QString& text() const { return text_; }
    // Draws the hint, when there is one, over what the panel painted.
    void paint(QPainter& painter) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& panel_;
    std::map<const QObject*, QString> hints_;
    QString text_;
    int x_ = 3;
};

}  // namespace kvx
