// The recording of a plot: a ring of samples, each a time in seconds followed
// by a fixed number of values, written at `writePos`; every trace has its own
// oldest sample (-1 before its first), so a trace added later starts later.
// Indices handed out are always within the ring.
#pragma once

#include <cstddef>
#include <vector>

namespace kvx {

class SampleRing {
public:
    // `values`: floats after the time in each sample; `traces`: oldest indices kept.
    SampleRing(int values, int traces);

    int capacity() const { return capacity_; }
    int values() const { return values_; }
    int writePos() const { return writePos_; }
    int oldest(int trace) const;
    bool empty(int trace) const { return oldest(trace) < 0; }
    // The samples of a trace, from its oldest up to writePos (exclusive).
    int count(int trace) const;
    // The most recent sample, or -1 when nothing was written.
    int newest() const;

    // Makes the ring `capacity` samples, empty. False (capacity 0) when the
    // memory cannot be had or the capacity is not positive.
    bool allocate(int capacity);
    // Grows the ring to `capacity`, keeping every sample in order (the oldest
    // moves to 0); never shrinks. False when the memory cannot be had.
    bool growTo(int capacity);
    // Empties the ring: every oldest -1, writePos 0, every time 0.
    void reset();

    // A sample's time and values; 0 outside the ring.
    float time(int index) const;
    float value(int index, int column) const;
    // A sample's floats (time, then the values); `index` must lie in the ring.
    const float* sample(int index) const { return data_.data() + slot(index); }
    // The sample at writePos, to be filled before advance().
    void setTime(float t);
    void setValue(int column, float v);

    // The sample at writePos is complete: writePos moves on (wrapping); a
    // trace without samples starts at it, and a trace whose oldest the ring
    // has caught up with loses that sample. `traces`: how many traces record.
    void advance(int traces);

    // The ring index `steps` after `index`, wrapping.
    int next(int index, int steps = 1) const;
    int previous(int index) const;
    // Ring distance from `from` forward to `to`.
    int distance(int from, int to) const;

    // Removes a trace's column: the later columns and their oldest indices move up one.
    void removeColumn(int column);

    // Filling from a file: appends a sample at writePos, growing by `growBy`
    // when the ring is full. False when the memory cannot be had. Afterwards
    // finishLoad() makes every trace start at 0 (a trace the file recorded no
    // samples of stays empty) and writePos the count.
    bool append(float t, const float* values, int count, int growBy);
    void finishLoad(int traces);
    void finishLoad(const std::vector<bool>& recorded);

private:
    std::size_t slot(int index) const { return static_cast<std::size_t>(index) * stride_; }

    int values_;
    std::size_t stride_;
    int capacity_ = 0;
    int writePos_ = 0;
    std::vector<int> oldest_;
    std::vector<float> data_;
};

}  // namespace kvx
