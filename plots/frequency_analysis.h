// The amplitude spectrum of a trace over a span: the figure that tells at
// which frequency a loop oscillates. The samples are put on an even time grid
// (straight lines between them, as many points as samples), their mean is
// removed and a Hann window applied before the transform; the amplitudes are
// in the trace's units (a sine of amplitude A reads A at its frequency).
#pragma once

#include <optional>
#include <vector>

#include "plots/trace_series.h"

namespace kvx {

struct AmplitudeSpectrum {
    double lineSpacing = 0;         // hertz from one line to the next; line 0 is 0 Hz
    std::vector<double> amplitude;  // up to half the sampling rate
    // The strongest line above 0 Hz, its frequency read between the lines
    // from its neighbours.
    int peakLine = 0;
    double peakFrequency = 0;
    double peakAmplitude = 0;

    double frequency(int line) const { return line * lineSpacing; }
};

// Needs at least four samples over a span of time.
constexpr int minSpectrumSamples = 4;

std::optional<AmplitudeSpectrum> amplitudeSpectrum(const TraceSeries& trace);

}  // namespace kvx
