/*
 * Puts a curve editor on screen: a frame with menus and a toolbar around a client widget that
 * paints the plot, both working on the one TableBuilder that the frame holds. Mouse events go from
 * the client to the model, and commands go through TTableFrame::dispatch. The model queues what
 * must be shown, so applyEffects has to follow such calls to bring pointer, scroll bar and plot up
 * to date. The plot lives in the image plot_: strokes are added to it, while a full redraw
 * composes it anew. Then sync copies the caption, command states and scans text to the frame.
 * Closing may first ask about a modified table, with questionsAsked_ preventing a repeated
 * question.
 */
#include "tables/table_builder_window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <tuple>

#include "editors/controller_file.h"
#include "editors/controller_file_dialogs.h"
#include "link/host.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/session.h"
#include "tables/table_printout.h"
#include "tables/table_setup_dialog.h"
#include "ui/dialogs.h"
#include "ui/qt_host.h"
#include "ui/resource_icon.h"
#include "ui/screen_font.h"

namespace kvx {

namespace {

// The opening width is only a lower bound: the constructor takes the larger of this and what the
// readout strip needs.
constexpr int frameWidth = 600;
// Characters of room kept after the readout strip's last text.
constexpr int readoutSpare = 2;
constexpr int frameHeight = 450;
constexpr int minimumSide = 250;
constexpr int barGap = 6;
// Arm length of a marker cross. With 3 the cross covers 2 * 3 + 1 = 7 pixels each way, and
// drawSegments must repaint that whole square.
constexpr int markerHalf = 3;
const QColor markerColour(Qt::red);

// Takes each byte as one Latin-1 character, so the character columns counted in bytes by
// readoutWidth match what is drawn.
QString latin(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

QPoint qt(PixelPoint p)
{
    return {p.x, p.y};
}

QColor readoutColour(ReadoutText::Colour colour)
{
    switch (colour) {
    case ReadoutText::Colour::Blue: return Qt::blue;
    case ReadoutText::Colour::Red: return Qt::red;
    case ReadoutText::Colour::Black: break;
    }
    return Qt::black;
}

}  // namespace

// ------------------------------------------------------------- TTableClient --

TTableClient::TTableClient(TableBuilder& model, QWidget* parent)
    : QWidget(parent), model_(model), font_(plotFont(parent))
{
    // Qt no longer clears the background before a paint, so paintEvent has to cover every pixel of
    // the area it is asked for.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setFont(font_);
    bar_ = new QScrollBar(Qt::Horizontal, this);
    bar_->setSingleStep(1);
    bar_->hide();
    // Scrolling by the user goes to the model first. A value the model already has is an echo and
    // stops here; otherwise the model may limit the position, and applyEffects then sets the bar
    // to the result.
    connect(bar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (value == model_.scroll())
            return;
        model_.setScroll(value);
        applyEffects();
    });
}

QRect TTableClient::plotRect() const
{
    const EdgeRect& p = model_.geometry().plot;
    return {p.left, p.top, p.width(), p.height()};
}

// Fits the model's geometry to the widget and font, then the bar to that geometry. Must run after
// anything that changes the size or the axes, since painting reads the geometry from the model.
void TTableClient::relayout(bool keepScroll)
{
    const QFontMetrics metrics(font_);
    model_.layout(width(), height(), metrics.averageCharWidth(), metrics.height(), keepScroll);
    const TableLayout& l = model_.geometry();
    bar_->setVisible(l.scrollBar);
    if (l.scrollBar) {
        const EdgeRect& r = l.scrollBarRect;
        bar_->setGeometry(r.left, r.top, r.width(), r.height());
        // Without the blocker a shrinking range would write back to the model. With the bar at 90,
        // the model at 40 and a new maximum of 60, setRange alone would clamp the bar to 60 and
        // signal it, and the model would lose its 40.
        const QSignalBlocker quiet(bar_);
        bar_->setRange(0, l.scrollMaximum);
        bar_->setPageStep(l.plot.width());
        bar_->setValue(model_.scroll());
    }
    applyEffects();
}

// Takes everything the model has queued; taking also empties the queues, so a second call in a row
// finds nothing to do.
void TTableClient::applyEffects()
{
    // The model works in client pixels, while QCursor expects screen coordinates.
    if (const auto to = model_.takePointerMove())
        QCursor::setPos(mapToGlobal(qt(*to)));
    // The model can scroll by itself, so the bar follows it here, with signals blocked to keep the
    // change from coming back as a user's scroll.
    if (bar_->isVisible() && bar_->value() != model_.scroll()) {
        const QSignalBlocker quiet(bar_);
        bar_->setValue(model_.scroll());
    }
    if (model_.takeFullRedraw()) {
        // The new image is composed from the model's current curve, so strokes queued earlier are
        // discarded instead of being drawn over it by a later call. Markers are not part of the
        // composed plot and vanish with a full redraw.
        model_.takeSegments();
        model_.takeMarkers();
        composePlot();
        update();
        return;
    }
    drawSegments();
}

void TTableClient::composePlot()
{
    const TableLayout& l = model_.geometry();
    const TableColours colours = tableColours(model_.colours());
    // At least one pixel each way, because an image of zero size is null and cannot be painted on.
    plot_ = QImage(std::max(l.plot.width(), 1), std::max(l.plot.height(), 1), QImage::Format_RGB32);
    const int v = model_.visibleWidth();
    QPainter painter(&plot_);
    painter.fillRect(plot_.rect(), colourFromBgr(colours.background));
    // Only the columns that show entries get the graph colour; when the plot is wider than that,
    // the rest keeps the background colour.
    painter.fillRect(0, 0, v, plot_.height(), colourFromBgr(colours.graph));
    if (model_.gridOn()) {
        painter.setPen(QPen(colourFromBgr(colours.grid), 1, Qt::DotLine));
        for (const int x : model_.gridColumns())
            painter.drawLine(x - l.plot.left, 0, x - l.plot.left, plot_.height() - 1);
        for (const int y : model_.gridRows())
            painter.drawLine(0, y - l.plot.top, std::max(v - 1, 0), y - l.plot.top);
    }
    const auto curve = model_.visibleCurve();
    if (!curve.empty()) {
        QPolygon line;
        line.reserve(static_cast<int>(curve.size()));
        for (const PixelPoint& p : curve)
            line << QPoint(p.x - l.plot.left, p.y - l.plot.top);
        painter.setPen(QPen(colourFromBgr(model_.lineColour()), model_.lineWidth()));
        // A polyline of one point draws nothing in Qt, so a curve with a single visible entry
        // needs drawPoint.
        if (line.size() == 1)
            painter.drawPoint(line.first());
        else
            painter.drawPolyline(line);
    }
}

// Adds the queued strokes and markers to the existing image and repaints just the rectangle around
// them, which keeps drawing with the mouse quick even on a long curve.
void TTableClient::drawSegments()
{
    const auto segments = model_.takeSegments();
    const auto markers = model_.takeMarkers();
    if (segments.empty() && markers.empty())
        return;
    if (plot_.isNull())
        composePlot();
    const EdgeRect& p = model_.geometry().plot;
    const QPoint origin(p.left, p.top);
    QPainter painter(&plot_);
    // Segments and markers come in client pixels. With the plot's left edge at 60, a point at x =
    // 75 lands in image column 15.
    painter.translate(-origin);
    QRect dirty;
    const int width = model_.lineWidth();
    painter.setPen(QPen(colourFromBgr(model_.lineColour()), width));
    for (const LineSegment& s : segments) {
        painter.drawLine(qt(s.from), qt(s.to));
        // A stroke drawn leftwards or upwards gives a rectangle of negative size, hence
        // normalized. The margin of one pen width takes in the thickness of the line. The
        // rectangle stays in client pixels, as update needs.
        dirty |= QRect(qt(s.from), qt(s.to)).normalized().adjusted(-width, -width, width, width);
    }
    painter.setPen(QPen(markerColour, 1));
    for (const PixelPoint& m : markers) {
        painter.drawLine(m.x - markerHalf, m.y, m.x + markerHalf, m.y);
        painter.drawLine(m.x, m.y - markerHalf, m.x, m.y + markerHalf);
        dirty |= QRect(m.x - markerHalf, m.y - markerHalf, 2 * markerHalf + 1, 2 * markerHalf + 1);
    }
    // Cutting the area to the plot also lets paintEvent skip paintFrame, which it runs as soon as
    // the area reaches outside the plot.
    update(dirty.intersected(plotRect()));
}

void TTableClient::paintEvent(QPaintEvent* event)
{
    ++paints_;
    if (firstPaintPending_) {
        // Cleared before the timer is set, so another paint arriving before it fires does not
        // queue a second read.
        firstPaintPending_ = false;
        // The first read runs after this paint, not inside it.
        QTimer::singleShot(0, this, [this] {
            model_.firstPaint();
            applyEffects();
            if (changed)
                changed();
        });
    }
    if (plot_.isNull())
        composePlot();
    QPainter painter(this);
    painter.setFont(font_);
    // A stroke repaints only its part of the plot.
    if (!plotRect().contains(event->rect()))
        paintFrame(painter);
    // paintFrame fills the whole client, plot included, so the image must come after it. The clip
    // limits the copy to the part asked for.
    painter.setClipRect(event->rect() & plotRect());
    painter.drawImage(plotRect().topLeft(), plot_);
    // The cursors are drawn over the image on the widget and never into plot_, so moving them
    // leaves no trace in the image.
    paintCursors(painter);
}

void TTableClient::paintFrame(QPainter& painter)
{
    const TableLayout& l = model_.geometry();
    const TableColours colours = tableColours(model_.colours());
    const QFontMetrics metrics(font_);
    painter.fillRect(rect(), colourFromBgr(colours.background));

    // The readout strip: labels on its first line, the cursors' values on its second.
    const QRect strip(l.readout.left, l.readout.top, l.readout.width(), l.readout.height());
    painter.fillRect(strip, Qt::white);
    painter.setPen(Qt::black);
    // With a one pixel pen drawRect reaches one pixel past the rectangle's width and height, so
    // both are reduced to keep the border inside the strip.
    painter.drawRect(strip.adjusted(0, 0, -1, -1));
    const int ascent = metrics.ascent();
    // A text starts at its column times the average character width: column 10 at 7 pixels a
    // character starts 70 pixels into the strip. drawText wants the baseline, hence the ascent
    // added to the top.
    for (const ReadoutText& t : model_.readoutLabels()) {
        painter.setPen(readoutColour(t.colour));
        painter.drawText(strip.left() + t.column * l.cw, strip.top() + 2 + ascent, latin(t.text));
    }
    for (const ReadoutText& t : model_.readoutValues()) {
        painter.setPen(readoutColour(t.colour));
        painter.drawText(strip.left() + t.column * l.cw, strip.top() + 2 + l.ch + ascent, latin(t.text));
    }

    // The value axis title, one character a line.
    painter.setPen(colourFromBgr(colours.text));
    const EdgeRect& title = l.valueTitle;
    // The anchor is the letter's centre, so a box one character high starts half a character above
    // it. Boxes may overlap when the letters are set closer than that.
    for (const AxisLabel& letter : model_.valueTitleLetters())
        painter.drawText(QRect(title.left, letter.at.y - l.ch / 2, title.width(), l.ch), Qt::AlignCenter,
                         latin(letter.text));
    const EdgeRect& band = l.timeTitle;
    painter.drawText(QRect(band.left, band.top, band.width(), band.height()), Qt::AlignCenter,
                     QStringLiteral("time (s)"));

    // The anchor is the right end and vertical middle of the label: the box runs from the client's
    // left edge to at.x and the text is aligned right in it.
    for (const AxisLabel& label : model_.valueLabels())
        painter.drawText(QRect(0, label.at.y - l.ch / 2, label.at.x, l.ch), Qt::AlignRight | Qt::AlignVCenter,
                         latin(label.text));
    // Here the anchor is the top left corner of the text, so the ascent leads down to the
    // baseline.
    for (const AxisLabel& label : model_.timeLabels())
        painter.drawText(label.at.x, label.at.y + ascent, latin(label.text));
}

// Each cursor is drawn as two lines that meet at its curve point, one from the left edge and one
// from the bottom. With an empty curve there is no entry to point at and nothing is drawn.
void TTableClient::paintCursors(QPainter& painter)
{
    if (!model_.cursorsActive() || model_.length() < 1)
        return;
    const TableLayout& l = model_.geometry();
    painter.setPen(QPen(colourFromBgr(tableColours(model_.colours()).cursor), 1));
    // A cursor may stand on an entry outside the scrolled view; the clip cuts off whatever reaches
    // beyond the plot.
    painter.setClipRect(plotRect());
    for (const int which : {1, 2}) {
        const QPoint at = qt(model_.pixelOf(model_.cursor(which)));
        painter.drawLine(l.plot.left, at.y(), at.x(), at.y());
        painter.drawLine(at.x(), l.plot.bottom, at.x(), at.y());
    }
}

void TTableClient::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void TTableClient::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Takes the focus from the scans edit, which sync leaves alone while it has the focus.
    setFocus();
    const QPoint at = event->position().toPoint();
    model_.press({at.x(), at.y()});
    applyEffects();
    if (changed)
        changed();
}

void TTableClient::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    model_.move({at.x(), at.y()});
    applyEffects();
    if (changed)
        changed();
}

void TTableClient::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    model_.release();
    applyEffects();
}

// Qt sends this in place of the second press of a double click. As it is not passed on, the model
// gets no second press, only the release that follows.
void TTableClient::mouseDoubleClickEvent(QMouseEvent* event)
{
    const EdgeRect& title = model_.geometry().valueTitle;
    const QPoint at = event->position().toPoint();
    if (QRect(title.left, title.top, title.width(), title.height()).contains(at) && valueTitleClicked)
        valueTitleClicked();
}

// --------------------------------------------------------------- TScansPerPt --

void TScansPerPt::keyPressEvent(QKeyEvent* event)
{
    // These keys end the typing and go no further, so the line edit and the frame's other key
    // handling do not see them.
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        if (apply)
            apply();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// --------------------------------------------------------------- TTableFrame --

TTableFrame::TTableFrame(ShellServices& shell, QWidget* parent, FileChooser* chooser, PrintSeam printSeam,
                         ColourChooser colours)
    : CommandFrame(parent), shell_(shell), model_(shell), window_(shell, *this, *this, Slot::TableBuilder),
      chooser_(chooser ? chooser : &qtFileChooser()), print_(std::move(printSeam)), colours_(std::move(colours))
{
    // Makes this a window of its own although it has a parent; closeEvent still uses the parent to
    // hand back the activation.
    setWindowFlag(Qt::Window);
    // The frame deletes itself after an accepted close, so whoever creates it must not delete it
    // or keep the pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // Without a print function from the caller, the default asks for a printer and prints nothing
    // when that choice is cancelled.
    if (!print_)
        print_ = [this](QWidget* owner, const TablePrintout& printout) {
            QPrinter printer;
            if (choosePrinter(owner, printer))
                printTable(printer, printerFont(shell_.settings().printerFont.name, shell_.settings().printerFont.size), printout);
        };
    if (!colours_)
        colours_ = [](QWidget* owner, std::uint32_t bgr) { return chooseColour(owner, bgr); };

    using namespace tablecmd;
    setMenus({PopupSpec{"&File", {{open, "&Open"}, {save, "&Save"}, {print, "&Print"}, {exit, "E&xit"}}},
              PopupSpec{"&Edit", {{removeLine, "&Remove Line"}, {setup, "&Setup"}}},
              PopupSpec{"&Draw Mode", {{freehand, "&Freehand"}, {pointToPoint, "&Point to Point"}, {smooth, "&Smooth"}}},
              PopupSpec{"&Cursors", {{activateCursors, "&Activate Cursors"}, {eraseCursors, "&Erase Cursors"}}},
              PopupSpec{"&Device", {{read, "&Read"}, {load, "&Load"}}}});
    setToolbar({ButtonSpec{open, ":/editor_open.svg", "Open"},
                ButtonSpec{save, ":/editor_save.svg", "Save", false, barGap},
                ButtonSpec{read, ":/editor_read.svg", "Read"},
                ButtonSpec{load, ":/editor_load_all.svg", "Load", false, barGap},
                ButtonSpec{removeLine, ":/bmp1027.svg", "Remove Line", false, barGap},
                ButtonSpec{freehand, ":/bmp1025.svg", "Freehand"},
                ButtonSpec{pointToPoint, ":/bmp1026.svg", "Point to Point", false, barGap},
                ButtonSpec{activateCursors, ":/bmp1028.svg", "Activate Cursors"},
                ButtonSpec{eraseCursors, ":/bmp1038.svg", "Erase Cursors", false, barGap},
                ButtonSpec{smooth, ":/bmp1037.svg", "Smooth", false, barGap},
                ButtonSpec{print, ":/bmp1033.svg", "Print", false, barGap}});
    // TSmooth: one pass per tick while held; letting go sends Smooth once more.
    if (QToolButton* smoothButton = toolButton(smooth)) {
        // The two signals only record whether the button is held; the smoothing itself happens in
        // drawStep and in the smooth command.
        connect(smoothButton, &QToolButton::pressed, this, [this] { holdSmooth(true); });
        connect(smoothButton, &QToolButton::released, this, [this] { holdSmooth(false); });
    }
    toolbar()->addWidget(new QLabel(QStringLiteral(" Scans Per Point"), toolbar()));
    scans_ = new TScansPerPt(toolbar());
    scans_->setFixedSize(30, 24);
    // Goes through dispatch like a menu command, so a busy or disabled state holds for the
    // keyboard as well.
    scans_->apply = [this] { dispatch(applyScans); };
    toolbar()->addWidget(scans_);
    auto* gap = new QWidget(toolbar());
    gap->setFixedWidth(barGap);
    toolbar()->addWidget(gap);
    for (const auto& [command, icon, hint] : {std::tuple{increaseScans, ":/editor_increase.svg", "Increase"},
                                              std::tuple{decreaseScans, ":/editor_decrease.svg", "Decrease"}}) {
        auto* button = new QToolButton(toolbar());
        button->setIcon(resourceIcon(QString::fromLatin1(icon)));
        button->setToolTip(QString::fromLatin1(hint));
        button->setAutoRaise(true);
        // A named copy for the lambda to hold by value, as the loop's binding is gone by the time
        // the button is clicked.
        const int id = command;
        connect(button, &QToolButton::clicked, this, [this, id] { dispatch(id); });
        toolbar()->addWidget(button);
    }

    window_.addLayoutShortcuts();
    addAccelerator(QKeySequence(Qt::Key_F2), readKey);
    addAccelerator(QKeySequence(Qt::Key_F3), loadKey);

    client_ = new TTableClient(model_, this);
    setCentralWidget(client_);
    client_->changed = [this] { sync(); };
    client_->valueTitleClicked = [this] { runLineDialog(); };

    setMinimumSize(minimumSide, minimumSide);
    move(0, 0);
    // readoutWidth measures with the client's font, so the client must exist before this line.
    resize(std::max(frameWidth, readoutWidth()), frameHeight);
    window_.enter();
    sync();
    if (!model_.convertible())
        QTimer::singleShot(0, this, [this] {
            const PollingHold hold(shell_.session());
            shell_.host().ask(model_.notConvertibleText(), "Build Table", Buttons::Ok, Icon::Warning);
        });
}

// Finds the width at which no readout text is cut off. A text of 17 characters at column 60 ends
// at 77; with 2 spare characters and 7 pixels each that is 553 pixels, plus the margin on both
// sides. A negative column counts as 0.
int TTableFrame::readoutWidth() const
{
    std::size_t chars = 0;
    for (const auto& texts : {model_.readoutLabels(), model_.readoutValues()})
        for (const ReadoutText& t : texts)
            chars = std::max(chars, static_cast<std::size_t>(std::max(t.column, 0)) + t.text.size());
    const int cw = QFontMetrics(client_->font()).averageCharWidth();
    return static_cast<int>(chars + readoutSpare) * cw + 2 * TableLayout::margin;
}

void TTableFrame::sync()
{
    const QString title = latin(model_.caption());
    if (windowTitle() != title)
        setWindowTitle(title);
    updateCommands();
    // While the user types in the edit its text is left alone; otherwise each mouse move or
    // command would overwrite a half typed number.
    if (!scans_->hasFocus())
        scans_->setText(latin(model_.scansText()));
}

void TTableFrame::updateCommands()
{
    using namespace tablecmd;
    // Menu entry and button take the same answer from the model, and either may be absent.
    for (const int command : {read, load}) {
        const bool on = model_.enabled(command);
        if (QAction* action = menuAction(command))
            action->setEnabled(on);
        if (QToolButton* button = toolButton(command)) {
            button->setChecked(!on);
            button->setEnabled(on);
        }
    }
    const DrawMode mode = model_.mode();
    const std::pair<int, bool> down[] = {{freehand, mode == DrawMode::Freehand},
                                         {pointToPoint, mode == DrawMode::PointToPoint},
                                         {activateCursors, mode == DrawMode::Cursors},
                                         {smooth, model_.smoothHeld()}};
    // A button the mouse is pressing right now is skipped, so its checked state does not change in
    // the middle of a click.
    for (const auto& [command, on] : down)
        if (QToolButton* button = toolButton(command); button && !button->isDown())
            button->setChecked(on);
}

void TTableFrame::holdSmooth(bool held)
{
    if (model_.busy())
        return;
    model_.setSmoothHeld(held);
    shell_.screensChanged();
}

// Makes one pass without asking smoothHeld, busy or enabled, so the caller decides when a pass is
// due. Unlike dispatch it does not call sync.
void TTableFrame::drawStep()
{
    model_.smoothPass();
    client_->applyEffects();
}

// Menus, toolbar, accelerators and the scans edit end up here. A command runs only if the model is
// not busy and has it enabled; afterwards the queued effects are shown and the frame is brought up
// to date.
void TTableFrame::dispatch(int command)
{
    using namespace tablecmd;
    // Exit passes even while busy because closeEvent makes that test itself and refuses the close.
    if (command != exit && model_.busy()) {
        shell_.host().waitCursor(true);
        return;
    }
    if (!model_.enabled(command))
        return;
    switch (command) {
    // Returns at once, as there is nothing to redraw or update for a window that has just been
    // closed.
    case exit: QWidget::close(); return;
    case open: openFile(); break;
    case save: saveFile(); break;
    case print: {
        const PollingHold hold(shell_.session());
        print_(this, model_.printout());
        break;
    }
    case setup: runSetupDialog(); break;
    case removeLine: model_.removeLine(); break;
    case freehand: model_.setMode(DrawMode::Freehand); break;
    case pointToPoint: model_.setMode(DrawMode::PointToPoint); break;
    case activateCursors: model_.activateCursors(); break;
    case eraseCursors: model_.eraseCursors(); break;
    case smooth: model_.smoothPass(); break;
    case read:
    case readKey: model_.read(); break;
    case load:
    case loadKey: model_.load(); break;
    case increaseScans:
    case decreaseScans:
        model_.stepScans(command == increaseScans ? 1 : -1);
        // Changing the scans per point changes the time axis, so the geometry is worked out again,
        // keeping the scroll position.
        client_->relayout(true);
        break;
    case applyScans:
    case applyScansEsc: applyScansText(); break;
    case layoutOpen:
    case layoutSave:
        shell_.forwardToMain(command);
        client_->setFocus();
        break;
    default: break;
    }
    client_->applyEffects();
    sync();
}

void TTableFrame::applyScansText()
{
    model_.applyScansText(scans_->text().toStdString());
    client_->relayout(true);
    client_->setFocus();
    // Writes back the value the model now holds, which replaces whatever was typed, whether or not
    // it was accepted as it stood.
    scans_->setText(latin(model_.scansText()));
}

void TTableFrame::openFile()
{
    ControllerSession& s = shell_.session();
    const std::uint8_t type = s.identity.typeCode;
    std::optional<std::string> chosen;
    {
        const PollingHold hold(s);
        chosen = chooser_->openFile(this, "Open File", controllerFileFilter(type),
                                    lastPath_.empty() ? "*." + controllerFileExtension(type) : lastPath_);
    }
    if (!chosen)
        return;
    lastPath_ = *chosen;
    // Opening a file also changes values kept in the session, so the two parameter editors, where
    // open, refresh their titles. A failed open leaves them alone.
    if (model_.openFile(*chosen))
        for (const Slot slot : {Slot::Parameter1, Slot::Parameter2})
            if (Screen* editor = shell_.registry().at(slot))
                editor->refreshTitle();
}

bool TTableFrame::saveFile()
{
    // The file holds this window's curve as its table.
    model_.storeInSession();
    // A cancelled or failed save keeps the modified mark, since saved is not reached. The
    // session's stored table holds the curve by then all the same.
    if (!fileSaveAs(shell_, this, lastPath_, *chooser_))
        return false;
    model_.saved();
    return true;
}

void TTableFrame::runSetupDialog()
{
    const PollingHold hold(shell_.session());
    // The callback shows each change in the plot while the dialog is still open; exec returns only
    // once it is closed.
    TTableset dialog(model_, shell_.host(), colours_, [this] { client_->applyEffects(); }, this);
    dialog.exec();
    client_->relayout(true);
}

void TTableFrame::runLineDialog()
{
    const PollingHold hold(shell_.session());
    TTableSelect dialog(model_, colours_, [this] { client_->applyEffects(); }, this);
    dialog.exec();
}

void TTableFrame::refreshTitle()
{
    if (!model_.sameTable(shell_.session())) {
        // Another controller's setup: this table is not its table.
        questionsAsked_ = true;
        // With questionsAsked_ set, closeEvent offers neither to load nor to save the curve.
        QWidget::close();
        return;
    }
    sync();
}

// Returns whether the window may close. questionsAsked_ is both the guard and the result: it is
// true while the question is up and stays true unless the answer was Cancel.
bool TTableFrame::askClosing(bool cancellable)
{
    if (questionsAsked_)
        return true;
    const BoxesOver asking(this);
    // Asked once, also when another close arrives while the question is up.
    questionsAsked_ = true;
    const ClosingStep step = model_.closing(cancellable);
    if (step == ClosingStep::Save)
        saveFile();
    // Cancel sets the flag back to false, so this call returns false and the next attempt to close
    // asks again.
    questionsAsked_ = step != ClosingStep::Cancel;
    return questionsAsked_;
}

bool TTableFrame::mayClose()
{
    // The result can be dropped because Cancel is not offered here, so the close goes ahead
    // whatever is answered.
    askClosing(false);
    return true;
}

bool TTableFrame::mayCloseForAnotherController()
{
    // After an answer other than Cancel the flag stays set, so the close that follows does not ask
    // a second time.
    return askClosing(true);
}

void TTableFrame::closeEvent(QCloseEvent* event)
{
    if (model_.busy()) {
        event->ignore();
        return;
    }
    // The question comes before the close is accepted, while window and model still work, because
    // the answer may start a load or a save.
    mayClose();
    model_.setSmoothHeld(false);
    event->accept();
    window_.leave();
    if (QWidget* owner = parentWidget()) {
        owner->raise();
        owner->activateWindow();
    }
}

ScreenRect TTableFrame::geometry() const
{
    return window_.geometry();
}

void TTableFrame::setGeometry(const ScreenRect& rect)
{
    window_.setGeometry(rect);
}

// Opens at most one builder: without a table in the session nothing happens, and with one already
// open there is only a beep.
void openTableBuilder(ShellServices& shell, QWidget* parent)
{
    if (!shell.session().tablePresent)
        return;
    if (shell.registry().isOpen(Slot::TableBuilder)) {
        shell.host().beep();
        return;
    }
    auto* window = new TTableFrame(shell, parent);
    window->show();
    window->activateWindow();
}

}  // namespace kvx
