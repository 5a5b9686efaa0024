/*
 * Puts a single plot on the screen: a window with buttons, shortcuts and dialogs, and inside it a
 * canvas, both working on one SinglePlot model. Buttons and shortcuts alike end in dispatch, which
 * acts on the model and sees to the redrawing. A tick goes from sampleTick through the model to
 * the view's apply, which draws just the new step, while rebuild lays out and draws the whole
 * picture again. Commands for all single plots reach the other windows through the shell's
 * registry.
 */
#include "plots/single_plot_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeySequence>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <tuple>

#include "plots/plot_frame.h"
#include "plots/plot_qt.h"
#include "services/shell_services.h"
#include "setup/session.h"
#include "ui/dialogs.h"
#include "ui/resource_icon.h"

namespace kvx {

namespace {

constexpr int buttonSide = 24;
constexpr int buttonStep = 25;
constexpr int readoutTop = 5 + 50;

Slot slotOf(int slot)
{
    // The clamp keeps the result within the four single plot entries of Slot, whose values must be
    // consecutive. A slot of 7 is treated as 3.
    return static_cast<Slot>(static_cast<int>(Slot::SinglePlot1) + std::clamp(slot, 0, singlePlotSlots - 1));
}

struct ButtonFace {
    int command;
    PlotButton picture;
    const char* hint;
};
// The order here is the order on the screen: entry i gets its button at x = 25 * i, and buttons_
// uses the same index.
constexpr std::array<ButtonFace, 5> faces = {{{THistogram::cmdOpen, PlotButton::Open, "Open (Alt+O)"},
                                              {THistogram::cmdSave, PlotButton::Save, "Save (Alt+S)"},
                                              {THistogram::cmdPauseAll, PlotButton::Pause, "Pause all (Alt+A)"},
                                              {THistogram::cmdRunAll, PlotButton::Run, "Run all (Alt+R)"},
                                              {THistogram::cmdPrint, PlotButton::Print, "Print (Alt+P)"}}};
// The tuning commands' buttons stand in a row at the foot of the readout column.
constexpr int tuningButtonsBelowPlot = 2;

}  // namespace

std::array<THistogram*, singlePlotSlots> openSinglePlots(ShellServices& shell)
{
    std::array<THistogram*, singlePlotSlots> plots{};
    // dynamic_cast gives null for an empty place as well as for a window of another class, so
    // callers have to test each entry.
    for (int slot = 0; slot < singlePlotSlots; ++slot)
        plots[static_cast<std::size_t>(slot)] = dynamic_cast<THistogram*>(shell.registry().at(slotOf(slot)));
    return plots;
}

void arrangeSinglePlots(ShellServices& shell, Arrangement arrangement)
{
    for (THistogram* plot : openSinglePlots(shell)) {
        if (!plot)
            continue;
        // The model learns the arrangement first, because arrange reads it back from there. Going
        // to 1x2 closes the plots in slots 2 and 3. The pointer is not used after close, since
        // these windows are deleted on closing.
        plot->model().setArrangement(arrangement);
        if (!slotAllowed(arrangement, plot->model().slot()))
            plot->close();
        else
            plot->arrange();
    }
}

THistogramView::THistogramView(THistogram& window, SinglePlot& model, FrameClock& frames)
    : PlotCanvas(model, frames, &window), window_(window), model_(model)
{
}

void THistogramView::rebuild()
{
    layout_ = singlePlotLayout(width(), height(), cell_);
    // The model gets the plot area before anything is drawn, since the grid spacing and the curve
    // depend on it. If that fails the window is being closed, so the drawing is skipped.
    if (!model_.setArea(layout_.plot.width, layout_.plot.height)) {
        window_.closeForMemory();
        return;
    }
    const int spacing = static_cast<int>(std::lround(model_.chart().pixelsPerSecond() * model_.shownSecondsPerDivision()));
    resetLayers(model_.gridOn() ? spacing : 0);
    if (model_.chart().traceCount() > 0)
        drawTrace(model_.chart().curve(0), model_.trace());
    layers_.compose();
    shownWhole();
    update();
}

void THistogramView::apply(const PlotTick& tick)
{
    // A step is drawn onto the layers that rebuild prepared, so without valid layers or a new
    // sample the tick changes nothing on the screen.
    if (!tick.sampled || !layers_.valid() || model_.chart().traceCount() == 0)
        return;
    drawn(drawStep(tick.step, model_.chart()), tick.step.scroll > 0);
}

// Text the paint does not reach is not laid out: a tick repaints a few pixels of curve.
void THistogramView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRegion& exposed = event->region();
    const PlotScheme scheme = paintPicture(painter, event->rect());
    // drawText takes the y of the baseline, so the ascent is added to the top of each text line.
    const int ascent = QFontMetrics(font()).ascent();
    drawCursors(painter);
    painter.setPen(colourFromBgr(scheme.text));
    // The readout column, left of the plot.
    constexpr int readoutLines = std::tuple_size_v<decltype(model_.readouts())>;
    const QRect readouts(0, readoutTop, layout_.plot.left, readoutLines * cell_.height);
    if (exposed.intersects(readouts)) {
        const auto lines = model_.readouts();
        for (std::size_t i = 0; i < lines.size(); ++i)
            painter.drawText(2, readoutTop + static_cast<int>(i) * cell_.height + ascent, latin1(lines[i]));
    }
    const QRect range(0, layout_.plot.top, layout_.plot.left - 2, layout_.plot.height + 1);
    if (exposed.intersects(range)) {
        const auto [top, bottom] = model_.rangeLabels();
        drawRange(painter, range, top, bottom);
    }
    const QRect timeScale(layout_.plot.left, layout_.plot.bottom() + 2, width() - layout_.plot.left, cell_.height);
    if (exposed.intersects(timeScale))
        painter.drawText(layout_.plot.left, layout_.plot.bottom() + 2 + ascent,
                         latin1(singleTimeScaleText(model_.shownSecondsPerDivision())));
}

void THistogramView::rightClickBeside()
{
    window_.dispatch(THistogram::cmdSetup);
}

// The "mouse" readout follows the pointer while paused.
void THistogramView::pointerMoved(std::optional<PixelPoint> at)
{
    if (!model_.paused())
        return;
    model_.setPointer(at);
    update();
}

THistogram::THistogram(ShellServices& shell, PlotSource& source, int slot, PlotItemRef item, QWidget* parent,
                       PlotChoosers choosers)
    : QWidget(parent), PlotScreenOf(shell, *this, slotOf(slot), std::move(choosers), source, slot, item)
{
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(resourceIcon(QStringLiteral(":/bmp1003.svg")));
    // The view covers the window and is made before the buttons, so that they, as later siblings,
    // lie above it.
    client_ = new THistogramView(*this, model_, shell_.frames());
    setCanvas(*client_);
    for (std::size_t i = 0; i < faces.size(); ++i) {
        auto* button = new QPushButton(this);
        button->setGeometry(static_cast<int>(i) * buttonStep, client_->cell().height, buttonSide, buttonSide);
        button->setIcon(resourceIcon(plotButtonIcon(faces[i].picture)));
        button->setToolTip(QString::fromLatin1(faces[i].hint));
        // Without focus of their own the buttons leave the keyboard where it was when they are
        // clicked.
        button->setFocusPolicy(Qt::NoFocus);
        const int command = faces[i].command;
        connect(button, &QPushButton::clicked, this, [this, command] { dispatch(command); });
        buttons_[i] = button;
    }
    // All four Alt+arrow keys place the cursors, whereas plain Left and Right have separate cursor
    // commands.
    const std::pair<const char*, int> keys[] = {
        {"Alt+O", cmdOpen},       {"Alt+S", cmdSave},          {"Alt+A", cmdPauseAll},     {"Alt+R", cmdRunAll},
        {"Alt+P", cmdPrint},      {"Alt+C", cmdSetup},         {"Alt+Left", cmdPlaceCursors},
        {"Alt+Right", cmdPlaceCursors}, {"Alt+Up", cmdPlaceCursors}, {"Alt+Down", cmdPlaceCursors},
        {"1", cmdCursor1},        {"2", cmdCursor2},           {"Left", cmdCursorLeft},    {"Right", cmdCursorRight},
        {"Esc", cmdClose}};
    std::vector<std::pair<const char*, int>> allKeys(std::begin(keys), std::end(keys));
    const auto tuningKeys = PlotTuning::keys(true);
    allKeys.insert(allKeys.end(), tuningKeys.begin(), tuningKeys.end());
    for (const auto& [key, command] : allKeys) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(key)), this);
        shortcut->setContext(Qt::WindowShortcut);
        // command is a structured binding, which a C++17 lambda cannot capture by name, so the
        // initialiser copies it.
        connect(shortcut, &QShortcut::activated, this, [this, command = command] { dispatch(command); });
    }
    for (const ButtonSpec& face : PlotTuning::buttons(true)) {
        auto* button = new QPushButton(this);
        button->setFixedSize(buttonSide, buttonSide);
        button->setIcon(resourceIcon(face.icon));
        // The tool tip names the key bound to the same command, so each command in buttons(true)
        // needs an entry in keys(true).
        const auto key = std::find_if(tuningKeys.begin(), tuningKeys.end(),
                                      [&](const auto& k) { return k.second == face.command; });
        button->setToolTip(face.hint + QStringLiteral(" (") + QString::fromLatin1(key->first) + QLatin1Char(')'));
        button->setFocusPolicy(Qt::NoFocus);
        const int command = face.command;
        connect(button, &QPushButton::clicked, this, [this, command] { dispatch(command); });
        tuningButtons_.push_back(button);
    }
    const std::string stem = std::filesystem::path(singlePlotFileName(model_.trace().item.label.view())).stem().string();
    tuning_.setExportStem(stem.empty() ? "SINGLE" : stem);
    tuning_.setPanelPlace([this](QWidget* panel) { placeBeside(panel); });
    window_.enter();
    // arrange has to come after the view and both rows of buttons exist, because layOut places
    // them.
    arrange();
    refreshTitle();
}

QPushButton* THistogram::button(int command) const
{
    // Only the five fixed buttons are searched; a tuning command gives null.
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (faces[i].command == command)
            return buttons_[i];
    return nullptr;
}

void THistogram::arrange()
{
    const PixelRect natural = singlePlotNaturalClient(client_->cell());
    const auto frame = arrangedFrame(model_.arrangement(), model_.slot(), natural.width, natural.height);
    if (!frame)
        return;
    // move places the outer frame of the window while resize sets its client size, so in None the
    // steps of 30 pixels apply to the frame and the plot gets its natural size.
    if (model_.arrangement() == Arrangement::None) {
        move(frame->left, frame->top);
        resize(natural.width, natural.height);
    } else {
        window_.setGeometry({frame->left, frame->top, frame->width, frame->height});
    }
    // Qt holds back the resize event of a hidden window until it is shown, so the children are
    // placed here directly. rebuild follows because it works from the view's final size.
    layOut();
    rebuild();
}

void THistogram::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

// The client fills the window but for the figures panel at its right; the
// tuning buttons stand at the foot of the readout column.
void THistogram::layOut()
{
    const int panelWidth = panel_ ? panel_->sizeHint().width() : 0;
    client_->setGeometry(0, 0, width() - panelWidth, height());
    if (panel_)
        panel_->setGeometry(width() - panelWidth, 0, panelWidth, height());
    // With the plot's bottom at 200 the row starts at 200 - 24 - 2 = 174. In a very low window the
    // result could be negative, so it is held at 0 below.
    const int top = singlePlotLayout(client_->width(), client_->height(), client_->cell()).plot.bottom() - buttonSide -
                    tuningButtonsBelowPlot;
    for (std::size_t i = 0; i < tuningButtons_.size(); ++i)
        tuningButtons_[i]->move(static_cast<int>(i) * buttonStep, std::max(top, 0));
}

// Without an arrangement the window widens by the panel, so that the plot keeps its size.
void THistogram::placeBeside(QWidget* panel)
{
    // The old width must be read before panel_ is replaced. A panel of 150 pixels widens a window
    // of 400 to 550, and a null panel brings it back to 400. In the other arrangements the window
    // keeps its size and the view gives up the room.
    const int before = panel_ ? panel_->sizeHint().width() : 0;
    panel_ = panel;
    const int after = panel ? panel->sizeHint().width() : 0;
    if (panel)
        panel->show();
    if (model_.arrangement() == Arrangement::None && after != before)
        resize(width() + after - before, height());
    layOut();
    rebuild();
}

void THistogram::sampleTick()
{
    const PlotTick tick = model_.sample(drawable());
    if (!tickClosed())
        client_->apply(tick);
}

void THistogram::dispatch(int command)
{
    if (model_.busy())
        return;
    // Cases that return see to their own redrawing. Placing the cursors, or a cursor key that
    // cursorKey accepts, goes on to the shared repaint and tuning refresh at the end.
    switch (command) {
    case cmdOpen: open(); return;
    case cmdSave: save(); return;
    case cmdPrint: print(); return;
    case cmdSetup: setup(); return;
    case cmdClose: QWidget::close(); return;
    case cmdPauseAll:
        for (THistogram* plot : openSinglePlots(shell_))
            if (plot) {
                plot->model().pause();
                plot->rebuild();
            }
        return;
    case cmdRunAll:
        // The plot that receives the command decides: it must be online and paused. After that the
        // other open plots start again whether paused or not, and runAgain passes over those that
        // are offline.
        if (!model_.online() || !model_.paused())
            return;
        for (THistogram* plot : openSinglePlots(shell_))
            if (plot) {
                plot->model().runAgain();
                plot->rebuild();
            }
        return;
    case cmdPlaceCursors: model_.placeCursors(); break;
    default:
        if (tuning_.command(command))
            return;
        if (!cursorKey(command))
            return;
    }
    client_->update();
    tuning_.refresh();
}

void THistogram::setup()
{
    PlotSetupDialog::Values values;
    values.secondsPerDivision = model_.secondsPerDivision();
    values.arrangement = model_.arrangement();
    values.item = model_.item();
    // Without a trace there is no range to read, so the dialog starts from the defaults of Values.
    if (model_.chart().traceCount() > 0) {
        values.max = model_.trace().max();
        values.min = model_.trace().min();
    }
    PlotSource& source = model_.source();
    const PlotSetupDialog::Values chosen =
        askSetup(PlotSetupKind::SinglePlot, values, traceCandidates(source.groups(), source.kind(), {}));
    model_.applySetup(chosen.item, chosen.max, chosen.min, chosen.secondsPerDivision, chosen.gridOn,
                      chosen.arrangement, chosen.scheme);
    refreshTitle();
    // values still holds the arrangement from before applySetup. On a change, arrangeSinglePlots
    // reaches this window too and either places and rebuilds it or closes it, so a separate
    // rebuild is needed only when the arrangement stayed the same.
    if (chosen.arrangement != values.arrangement)
        arrangeSinglePlots(shell_, chosen.arrangement);
    else
        rebuild();
}

void THistogram::save()
{
    if (isMinimized() || model_.chart().traceCount() == 0)
        return;
    // The model saves with AfterSave::NewRecording, so the picture is drawn again after a
    // successful save.
    if (saveThrough("SPV Files|*.SPV|", singlePlotFileName(model_.trace().item.label.view())))
        rebuild();
}

void THistogram::open()
{
    // Online the plot's own file name is proposed, because load refuses a file with another label.
    // Offline the pattern leaves the choice open.
    const std::string initial = model_.online() && model_.chart().traceCount() > 0
                                    ? singlePlotFileName(model_.trace().item.label.view())
                                    : std::string("*.SPV");
    if (!openThrough("Open SPV File", "single plot files|*.SPV|", initial))
        return;
    refreshTitle();
    rebuild();
}

void THistogram::closeEvent(QCloseEvent* event)
{
    closeNow(event);
}

}  // namespace kvx
