#include "plots/single_plot_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

#include "link/host.h"
#include "plots/plot_frame.h"
#include "plots/plot_setup_dialog.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/session.h"
#include "ui/dialogs.h"
#include "ui/screen_font.h"

namespace kvx {

namespace {

constexpr int buttonSide = 24;
constexpr int buttonStep = 25;
constexpr int readoutTop = 5 + 50;

Slot slotOf(int slot)
{
    return static_cast<Slot>(static_cast<int>(Slot::SinglePlot1) + std::clamp(slot, 0, singlePlotSlots - 1));
}

struct ButtonFace {
    int command;
    const char* icon;
    const char* hint;
};
constexpr std::array<ButtonFace, 5> faces = {{{THistogram::cmdOpen, ":/editor_open.svg", "Open (Alt+O)"},
                                              {THistogram::cmdSave, ":/editor_save.svg", "Save (Alt+S)"},
                                              {THistogram::cmdPauseAll, ":/bmp1032.svg", "Pause all (Alt+A)"},
                                              {THistogram::cmdRunAll, ":/bmp1031.svg", "Run all (Alt+R)"},
                                              {THistogram::cmdPrint, ":/bmp1033.svg", "Print (Alt+P)"}}};

}  // namespace

std::array<THistogram*, singlePlotSlots> openSinglePlots(ShellServices& shell)
{
    std::array<THistogram*, singlePlotSlots> plots{};
    for (int slot = 0; slot < singlePlotSlots; ++slot)
        plots[static_cast<std::size_t>(slot)] = dynamic_cast<THistogram*>(shell.registry().at(slotOf(slot)));
    return plots;
}

void arrangeSinglePlots(ShellServices& shell, Arrangement arrangement)
{
    for (THistogram* plot : openSinglePlots(shell)) {
        if (!plot)
            continue;
        plot->model().setArrangement(arrangement);
        if (!slotAllowed(arrangement, plot->model().slot()))
            plot->close();
        else
            plot->arrange();
    }
}

THistogram::THistogram(ShellServices& shell, PlotSource& source, int slot, PlotItemRef item, QWidget* parent,
                       PlotChoosers choosers)
    : QWidget(parent), shell_(shell), model_(shell, source, slot, item),
      window_(shell, *this, *this, slotOf(slot), &model_.live()), choosers_(std::move(choosers))
{
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setWindowIcon(QIcon(QStringLiteral(":/bmp1003.svg")));
    cell_ = usePlotFont(*this);
    for (std::size_t i = 0; i < faces.size(); ++i) {
        auto* button = new QPushButton(this);
        button->setGeometry(static_cast<int>(i) * buttonStep, cell_.height, buttonSide, buttonSide);
        button->setIcon(QIcon(QString::fromLatin1(faces[i].icon)));
        button->setToolTip(QString::fromLatin1(faces[i].hint));
        button->setFocusPolicy(Qt::NoFocus);
        const int command = faces[i].command;
        connect(button, &QPushButton::clicked, this, [this, command] { dispatch(command); });
        buttons_[i] = button;
    }
    const std::pair<const char*, int> keys[] = {
        {"Alt+O", cmdOpen},       {"Alt+S", cmdSave},          {"Alt+A", cmdPauseAll},     {"Alt+R", cmdRunAll},
        {"Alt+P", cmdPrint},      {"Alt+C", cmdSetup},         {"Alt+Left", cmdPlaceCursors},
        {"Alt+Right", cmdPlaceCursors}, {"Alt+Up", cmdPlaceCursors}, {"Alt+Down", cmdPlaceCursors},
        {"1", cmdCursor1},        {"2", cmdCursor2},           {"Left", cmdCursorLeft},    {"Right", cmdCursorRight},
        {"Esc", cmdClose}};
    for (const auto& [key, command] : keys) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(key)), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, command = command] { dispatch(command); });
    }
    window_.enter();
    arrange();
    refreshTitle();
}

QPushButton* THistogram::button(int command) const
{
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (faces[i].command == command)
            return buttons_[i];
    return nullptr;
}

void THistogram::arrange()
{
    const PixelRect natural = singlePlotNaturalClient(cell_);
    const auto frame = arrangedFrame(model_.arrangement(), model_.slot(), natural.width, natural.height);
    if (!frame)
        return;
    if (model_.arrangement() == Arrangement::None) {
        move(frame->left, frame->top);
        resize(natural.width, natural.height);
    } else {
        window_.setGeometry({frame->left, frame->top, frame->width, frame->height});
    }
    rebuild();
}

void THistogram::refreshTitle()
{
    setCaption(*this, model_.caption());
}

void THistogram::rebuild()
{
    layout_ = singlePlotLayout(width(), height(), cell_);
    if (!model_.setArea(layout_.plot.width, layout_.plot.height)) {
        window_.forceClose();
        return;
    }
    layers_.resize(layout_.plot.width, layout_.plot.height, devicePixelRatioF());
    const PlotScheme scheme = visibleScheme(model_.scheme());
    const int spacing = static_cast<int>(std::lround(model_.chart().pixelsPerSecond() * model_.secondsPerDivision()));
    layers_.paintBackground(colourFromBgr(scheme.graph), colourFromBgr(scheme.grid), model_.gridOn() ? spacing : 0,
                            std::nullopt);
    if (model_.chart().traceCount() > 0) {
        const PlotTrace& trace = model_.trace();
        const QColor colour = colourFromBgr(visibleCurveColour(trace.colour, model_.scheme()));
        for (const auto& run : model_.chart().curve(0))
            layers_.drawPolyline(run, colour, trace.width);
    }
    layers_.compose();
    update();
}

void THistogram::apply(const PlotTick& tick)
{
    lastTickRegion_ = QRegion();
    if (!tick.sampled || !layers_.valid() || model_.chart().traceCount() == 0)
        return;
    layers_.scroll(tick.step.scroll);
    QRect dirty;
    const PlotTrace& trace = model_.trace();
    for (int s = 0; s < tick.step.segmentCount; ++s) {
        const CurveSegment& segment = tick.step.segments[static_cast<std::size_t>(s)];
        dirty |= layers_.drawSegment(segment.from, segment.to,
                                     colourFromBgr(visibleCurveColour(trace.colour, model_.scheme())), trace.width);
    }
    if (tick.step.scroll > 0) {
        layers_.compose();
        dirty = QRect(0, 0, layout_.plot.width + 1, layout_.plot.height + 1);
    } else {
        layers_.compose(dirty);
    }
    lastTickRegion_ = dirty.translated(layout_.plot.left, layout_.plot.top);
    update(lastTickRegion_);
}

void THistogram::sampleTick()
{
    const PlotTick tick = model_.sample(layers_.valid() && isVisible() && !isMinimized());
    if (model_.live().closeDue()) {
        window_.closeAfterTick();
        return;
    }
    apply(tick);
    refreshTitle();
}

void THistogram::paintEvent(QPaintEvent* event)
{
    if (ratioChanged(layers_, *this))
        rebuild();
    QPainter painter(this);
    const PlotScheme scheme = paintPlotPicture(painter, event->rect(), model_.scheme(), layers_, layout_.plot);
    const int ascent = QFontMetrics(font()).ascent();
    if (model_.paused() && model_.chart().hasCursors(0)) {
        const StripChart& chart = model_.chart();
        drawCursorMarks(painter, layout_.plot,
                        {chart.samplePoint(0, chart.cursorSample(0, 0)), chart.samplePoint(0, chart.cursorSample(0, 1))},
                        colourFromBgr(cursorColour(model_.scheme())));
    }
    painter.setPen(colourFromBgr(scheme.text));
    const auto lines = model_.readouts();
    for (std::size_t i = 0; i < lines.size(); ++i)
        painter.drawText(2, readoutTop + static_cast<int>(i) * cell_.height + ascent, latin1(lines[i]));
    const auto [top, bottom] = model_.rangeLabels();
    const QRect column(0, layout_.plot.top, layout_.plot.left - 2, layout_.plot.height + 1);
    painter.drawText(column, Qt::AlignRight | Qt::AlignTop, latin1(top));
    painter.drawText(column, Qt::AlignRight | Qt::AlignBottom, latin1(bottom));
    painter.drawText(layout_.plot.left, layout_.plot.bottom() + 2 + ascent,
                     latin1(singleTimeScaleText(model_.secondsPerDivision())));
}

void THistogram::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

PixelPoint THistogram::plotPixel(const QPoint& at) const
{
    return {at.x() - layout_.plot.left, at.y() - layout_.plot.top};
}

void THistogram::mousePressEvent(QMouseEvent* event)
{
    if (model_.busy())
        return;
    const QPoint at = event->position().toPoint();
    const bool inPlot = layout_.plot.contains(at.x(), at.y());
    if (event->button() == Qt::RightButton) {
        if (!inPlot)
            dispatch(cmdSetup);
        else if (model_.placeCursors())
            update();
    } else if (event->button() == Qt::LeftButton && inPlot && model_.clickAt(plotPixel(at).x)) {
        update();
    }
}

void THistogram::mouseMoveEvent(QMouseEvent* event)
{
    if (model_.busy() || !model_.paused())
        return;
    const QPoint at = event->position().toPoint();
    const bool inPlot = layout_.plot.contains(at.x(), at.y());
    model_.setPointer(inPlot ? std::optional<PixelPoint>(plotPixel(at)) : std::nullopt);
    if (inPlot)
        model_.dragTo(plotPixel(at).x);
    update();
}

void THistogram::dispatch(int command)
{
    if (model_.busy())
        return;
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
        if (!model_.online() || !model_.paused())
            return;
        for (THistogram* plot : openSinglePlots(shell_))
            if (plot) {
                plot->model().runAgain();
                plot->rebuild();
            }
        return;
    case cmdPlaceCursors: model_.placeCursors(); break;
    case cmdCursor1: model_.chooseCursor(0); return;
    case cmdCursor2: model_.chooseCursor(1); return;
    case cmdCursorLeft: model_.stepCursor(-1); break;
    case cmdCursorRight: model_.stepCursor(1); break;
    default: return;
    }
    update();
}

void THistogram::setup()
{
    const PollingHold hold(shell_.session());
    PlotSetupDialog::Values values;
    values.scheme = model_.scheme();
    values.secondsPerDivision = model_.secondsPerDivision();
    values.gridOn = model_.gridOn();
    values.arrangement = model_.arrangement();
    values.item = model_.item();
    if (model_.chart().traceCount() > 0) {
        values.max = model_.trace().max();
        values.min = model_.trace().min();
    }
    PlotSource& source = model_.source();
    PlotSetupDialog dialog(shell_.host(), PlotSetupKind::SinglePlot, values,
                           traceCandidates(source.groups(), source.kind(), {}), choosers_.colour, this);
    dialog.exec();
    const PlotSetupDialog::Values chosen = dialog.values();
    model_.applySetup(chosen.item, chosen.max, chosen.min, chosen.secondsPerDivision, chosen.gridOn,
                      chosen.arrangement, chosen.scheme);
    refreshTitle();
    if (chosen.arrangement != values.arrangement)
        arrangeSinglePlots(shell_, chosen.arrangement);
    else
        rebuild();
}

void THistogram::print()
{
    model_.setPrinting(true);
    if (printWithChoice(this, shell_, choosers_, model_.printout()) && !model_.paused())
        model_.reset();
    model_.setPrinting(false);
    rebuild();
}

void THistogram::save()
{
    if (isMinimized() || model_.chart().traceCount() == 0)
        return;
    const PollingHold hold(shell_.session());
    const std::string name = singlePlotFileName(model_.trace().item.label.view());
    const auto path = choosers_.saveFile(this, "save file", "SPV Files|*.SPV|",
                                         (shell_.settings().workingDirectory / name).string());
    if (path && model_.save(*path))
        rebuild();
}

void THistogram::open()
{
    const PollingHold hold(shell_.session());
    const std::string initial = model_.online() && model_.chart().traceCount() > 0
                                    ? singlePlotFileName(model_.trace().item.label.view())
                                    : std::string("*.SPV");
    const auto path = choosers_.openFile(this, "Open SPV File", "single plot files|*.SPV|",
                                         (shell_.settings().workingDirectory / initial).string());
    if (!path)
        return;
    const bool loaded = model_.load(*path);
    if (model_.memoryFailed()) {
        window_.forceClose();
        return;
    }
    if (loaded) {
        refreshTitle();
        rebuild();
    }
}

void THistogram::closeEvent(QCloseEvent* event)
{
    if (!plotCloseGoesAhead(window_, model_.live(), model_.paused())) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace kvx
