/*
 * Estimates the strongest oscillation in a recorded trace, giving its frequency and amplitude
 * along with the whole spectrum. The samples are interpolated onto an even time grid, freed of
 * their mean, tapered by a Hann window and passed through a real FFTW transform. The scaled
 * magnitudes are then searched for a peak, which a parabola refines between lines. RealTransform
 * must be checked with ready(), filled and run before its magnitudes mean anything.
 */
#include "plots/frequency_analysis.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <numeric>

namespace kvx {

namespace {

// The transform's buffers and plan, freed with it.
class RealTransform {
public:
    explicit RealTransform(int n)
        : n_(n), in_(fftw_alloc_real(static_cast<std::size_t>(n))),
          out_(fftw_alloc_complex(static_cast<std::size_t>(n / 2 + 1)))
    {
        // If either allocation fails the plan stays null and ready() reports it. Real input needs
        // only n / 2 + 1 output lines, 5 for n = 8.
        if (in_ && out_)
            plan_ = fftw_plan_dft_r2c_1d(n, in_, out_, FFTW_ESTIMATE);
    }
    ~RealTransform()
    {
        if (plan_)
            fftw_destroy_plan(plan_);
        fftw_free(in_);
        fftw_free(out_);
    }
    // A copy would free the same plan and buffers twice.
    RealTransform(const RealTransform&) = delete;
    RealTransform& operator=(const RealTransform&) = delete;

    bool ready() const { return plan_ != nullptr; }
    double* input() { return in_; }
    void run() { fftw_execute(plan_); }
    double magnitude(int line) const { return std::hypot(out_[line][0], out_[line][1]); }
    int lines() const { return n_ / 2 + 1; }

private:
    int n_;
    double* in_;
    fftw_complex* out_;
    fftw_plan plan_ = nullptr;
};

// The trace at n evenly spaced times from its first to its last sample.
void resample(const TraceSeries& s, int n, double* out)
{
    const double start = s.time.front();
    const double step = (s.time.back() - start) / (n - 1);
    std::size_t i = 0;
    for (int j = 0; j < n; ++j) {
        const double t = start + j * step;
        // The index only moves forward, as t grows, and stops early enough that i + 1 stays a
        // valid sample.
        while (i + 2 < s.time.size() && s.time[i + 1] < t)
            ++i;
        const double t0 = s.time[i], t1 = s.time[i + 1];
        // Two samples with the same time would divide by zero; the later value is taken instead.
        const double share = t1 > t0 ? std::clamp((t - t0) / (t1 - t0), 0.0, 1.0) : 1.0;
        out[j] = s.value[i] + share * (s.value[i + 1] - s.value[i]);
    }
}

}  // namespace

std::optional<AmplitudeSpectrum> amplitudeSpectrum(const TraceSeries& trace)
{
    const int n = trace.size();
    // Written as a negated comparison, so that a NaN time is refused too.
    if (n < minSpectrumSamples || !(trace.time.back() > trace.time.front()))
        return std::nullopt;
    RealTransform transform(n);
    if (!transform.ready())
        return std::nullopt;
    double* x = transform.input();
    resample(trace, n, x);
    const double mean = std::accumulate(x, x + n, 0.0) / n;
    double windowSum = 0;
    for (int j = 0; j < n; ++j) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * j / (n - 1));
        x[j] = (x[j] - mean) * w;
        windowSum += w;
    }
    transform.run();

    AmplitudeSpectrum out;
    const double period = (trace.time.back() - trace.time.front()) / (n - 1);
    // With 101 samples over 10 time units the period is 0.1 and the lines lie 1 / 10.1, about
    // 0.099, apart.
    out.lineSpacing = 1.0 / (n * period);
    out.amplitude.resize(static_cast<std::size_t>(transform.lines()));
    // Dividing by the window's sum undoes its damping. The factor 2 restores the half of a sine's
    // amplitude that belongs to the negative frequencies, which the transform leaves out.
    for (int k = 0; k < transform.lines(); ++k)
        out.amplitude[static_cast<std::size_t>(k)] = (k == 0 ? 1.0 : 2.0) * transform.magnitude(k) / windowSum;

    const auto& a = out.amplitude;
    int peak = 1;
    for (int k = 2; k < static_cast<int>(a.size()); ++k)
        if (a[static_cast<std::size_t>(k)] > a[static_cast<std::size_t>(peak)])
            peak = k;
    out.peakLine = peak;
    double offset = 0;
    double height = a[static_cast<std::size_t>(peak)];
    if (peak + 1 < static_cast<int>(a.size())) {
        const double left = a[static_cast<std::size_t>(peak - 1)], mid = height,
                     right = a[static_cast<std::size_t>(peak + 1)];
        const double curvature = left - 2 * mid + right;
        // Only a downward-opening parabola has a maximum. Neighbours 2 and 3 around 4 give
        // curvature -3, offset 0.167 towards the larger neighbour and height 4.04.
        if (curvature < 0) {
            offset = 0.5 * (left - right) / curvature;
            height = mid - 0.25 * (left - right) * offset;
        }
    }
    out.peakFrequency = (peak + offset) * out.lineSpacing;
    out.peakAmplitude = height;
    return out;
}

}  // namespace kvx
