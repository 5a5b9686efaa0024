// The spectrum of a plot's selected trace over its cursor span, in a window
// of its own over the plot: amplitude against frequency, the strongest
// frequency marked on the curve and read out with its period and amplitude.
#pragma once

#include <QColor>
#include <QWidget>

#include <string>

#include "plots/frequency_analysis.h"

namespace kvx {

// The readout: "Strongest: 0.250 Hz (period 4.000 s), amplitude 3.21 mm".
std::string strongestText(const AmplitudeSpectrum& spectrum, const std::string& unit);
// The frequency the picture shows up to: a round number of hertz above three
// times the strongest frequency, at most half the sampling rate.
double shownFrequencyLimit(const AmplitudeSpectrum& spectrum);

class SpectrumWindow final : public QWidget {
public:
    // A window of its own over `parent`, closed with it.
    explicit SpectrumWindow(QWidget* parent);

    void setSpectrum(const AmplitudeSpectrum& spectrum, const std::string& label, const std::string& unit,
                     QColor colour);
    const std::string& readout() const { return readout_; }
    // Where the strongest frequency is marked, in window pixels (for tests).
    QPoint peakMark() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRect plotRect() const;
    QPointF pointOf(double frequency, double amplitude) const;

    AmplitudeSpectrum spectrum_;
    std::string unit_;
    std::string readout_;
    QColor colour_;
    double limit_ = 1;
    double top_ = 1;
};

}  // namespace kvx
