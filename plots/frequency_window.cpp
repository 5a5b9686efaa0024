/*
 * Turns a computed amplitude spectrum into a labelled picture. setSpectrum has to run first: it
 * copies the spectrum, builds the readout text and fixes limit_ and top_, the values at the right
 * and upper ends of the axes. paintEvent and peakMark place their points through pointOf, which
 * divides by those two, so setSpectrum keeps both above zero. Painting changes no state; a new
 * spectrum merely asks for a repaint.
 */
#include "plots/frequency_window.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "plots/plot_axis.h"
#include "plots/plot_qt.h"
#include "plots/plot_trace.h"

namespace kvx {

namespace {

constexpr int marginLeft = 70;
constexpr int marginRight = 20;
constexpr int marginTop = 30;
constexpr int marginBottom = 36;
constexpr int frequencyTicks = 5;
constexpr QSize initialSize(560, 360);

// 1, 2 or 5 times a power of ten, at least `value`.
double roundUp(double value)
{
    // The value must be above zero: log10(0) is minus infinity and the result would be 0. Both
    // callers check first. For 0.75 the decade is 0.1; the steps 0.1, 0.2 and 0.5 are too small,
    // so 10 * 0.1 gives 1.
    const double decade = std::pow(10.0, std::floor(std::log10(value)));
    // The tolerance keeps a round number with a rounding error, such as 2.0000000001, from jumping
    // to the next step.
    for (const double step : {1.0, 2.0, 5.0, 10.0})
        if (step * decade >= value * (1 - 1e-9))
            return step * decade;
    return 10 * decade;
}

}  // namespace

std::string strongestText(const AmplitudeSpectrum& s, const std::string& unit)
{
    std::string text = formatNumber("Strongest: %.3f Hz", s.peakFrequency);
    // At 0 Hz there is no period, and the division would give infinity.
    if (s.peakFrequency > 0)
        text += formatNumber(" (period %.3f s)", 1.0 / s.peakFrequency);
    text += formatNumber(", amplitude %.4g", s.peakAmplitude);
    if (!unit.empty())
        text += ' ' + unit;
    return text;
}

double shownFrequencyLimit(const AmplitudeSpectrum& s)
{
    const double nyquist = s.frequency(static_cast<int>(s.amplitude.size()) - 1);
    // Written as a negation so that NaN ends here too, before it reaches roundUp.
    if (!(s.peakFrequency > 0))
        return nyquist;
    // A strongest frequency of 0.25 Hz asks for 0.75 and gets 1 Hz; if the last line lies at 0.5
    // Hz, the picture ends there instead.
    return std::min(nyquist, roundUp(3 * s.peakFrequency));
}

SpectrumWindow::SpectrumWindow(QWidget* parent) : QWidget(parent)
{
    setWindowFlag(Qt::Window);
    // Closing deletes the widget, so a plain pointer kept elsewhere goes stale.
    setAttribute(Qt::WA_DeleteOnClose);
    usePlotFont(*this);
    resize(initialSize);
}

void SpectrumWindow::setSpectrum(const AmplitudeSpectrum& spectrum, const std::string& label, const std::string& unit,
                                 QColor colour)
{
    spectrum_ = spectrum;
    unit_ = unit;
    colour_ = colour;
    readout_ = strongestText(spectrum, unit);
    // Without amplitudes the limit comes out as zero or negative; the floor keeps the division in
    // pointOf defined.
    limit_ = std::max(shownFrequencyLimit(spectrum), 1e-9);
    double highest = 0;
    for (int k = 0; k < static_cast<int>(spectrum.amplitude.size()) && spectrum.frequency(k) <= limit_; ++k)
        highest = std::max(highest, spectrum.amplitude[static_cast<std::size_t>(k)]);
    // A tenth of headroom keeps the peak off the frame: 3.21 becomes 3.531 and the axis ends at 5.
    // If nothing rises above zero, 1.0 stands in, as roundUp needs a positive value.
    top_ = highest > 0 ? roundUp(1.1 * std::max(highest, spectrum.peakAmplitude)) : 1.0;
    setWindowTitle(QStringLiteral("Spectrum: ") + latin1(trimmedLabel(label)));
    update();
}

QRect SpectrumWindow::plotRect() const
{
    return rect().adjusted(marginLeft, marginTop, -marginRight, -marginBottom);
}

QPointF SpectrumWindow::pointOf(double frequency, double amplitude) const
{
    const QRect plot = plotRect();
    // Pixel rows count downwards, so the amplitude is subtracted from the bottom edge.
    return {plot.left() + frequency / limit_ * plot.width(), plot.bottom() - amplitude / top_ * plot.height()};
}

QPoint SpectrumWindow::peakMark() const
{
    return pointOf(spectrum_.peakFrequency, spectrum_.peakAmplitude).toPoint();
}

void SpectrumWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QRect plot = plotRect();
    const QFontMetrics metrics(font());
    painter.setPen(Qt::black);
    painter.drawText(QRect(marginLeft, 0, width() - marginLeft, marginTop), Qt::AlignLeft | Qt::AlignVCenter,
                     latin1(readout_));

    painter.setPen(QPen(Qt::lightGray, 1, Qt::DotLine));
    for (int i = 1; i <= frequencyTicks; ++i) {
        const int x = plot.left() + plot.width() * i / frequencyTicks;
        painter.drawLine(x, plot.top(), x, plot.bottom());
    }
    painter.setPen(Qt::black);
    painter.drawRect(plot);
    for (int i = 0; i <= frequencyTicks; ++i) {
        const int x = plot.left() + plot.width() * i / frequencyTicks;
        const QString text = latin1(formatNumber("%g", limit_ * i / frequencyTicks));
        painter.drawText(QRect(x - 40, plot.bottom() + 2, 80, metrics.height()), Qt::AlignHCenter, text);
    }
    painter.drawText(QRect(plot.left(), plot.bottom() + 2 + metrics.height(), plot.width(), metrics.height()),
                     Qt::AlignHCenter, QStringLiteral("frequency (Hz)"));
    const QRect column(0, plot.top(), marginLeft - 4, plot.height());
    painter.drawText(column, Qt::AlignRight | Qt::AlignTop, latin1(formatNumber("%g", top_)));
    painter.drawText(column, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("0"));
    if (!unit_.empty())
        painter.drawText(column, Qt::AlignRight | Qt::AlignVCenter, latin1(unit_));

    painter.save();
    painter.setClipRect(plot);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath curve;
    for (int k = 0; k < static_cast<int>(spectrum_.amplitude.size()); ++k) {
        const QPointF p = pointOf(spectrum_.frequency(k), spectrum_.amplitude[static_cast<std::size_t>(k)]);
        if (k == 0)
            curve.moveTo(p);
        else
            curve.lineTo(p);
        // Tested after the point is added: the first line beyond limit_ is still joined, so the
        // curve runs to the right edge, where the clip rectangle cuts it.
        if (spectrum_.frequency(k) > limit_)
            break;
    }
    painter.setPen(QPen(colour_, 1.5));
    painter.drawPath(curve);
    const QPointF peak = pointOf(spectrum_.peakFrequency, spectrum_.peakAmplitude);
    painter.setPen(QPen(Qt::red, 1, Qt::DashLine));
    painter.drawLine(QPointF(peak.x(), plot.bottom()), peak);
    painter.setPen(QPen(Qt::red, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(peak, 4, 4);
    painter.restore();
}

void SpectrumWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

}  // namespace kvx
