/*
 * Stores plot samples in one flat float array used as a ring, with a single write position shared
 * by the traces and one oldest index for each. A live sample is filled in place by setTime and
 * setValue and joins the recording when advance moves the write position on. Loading takes another
 * path: append fills slots in a line from 0, and finishLoad then turns the result into a ring.
 * Slots come from allocate, growTo or append; with capacity 0 the setters do nothing.
 */
#include "plots/sample_ring.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace kvx {

SampleRing::SampleRing(int values, int traces)
    : values_(std::max(values, 1)), stride_(static_cast<std::size_t>(values_) + 1),
      oldest_(static_cast<std::size_t>(std::max(traces, 1)), -1)
{
}

int SampleRing::oldest(int trace) const
{
    if (trace < 0 || trace >= static_cast<int>(oldest_.size()))
        return -1;
    return oldest_[static_cast<std::size_t>(trace)];
}

int SampleRing::count(int trace) const
{
    const int first = oldest(trace);
    if (first < 0 || capacity_ == 0)
        return 0;
    // The slot at writePos is not counted, so a ring of 4 shows at most 3 samples: with first 1
    // and writePos 0 the distance is 3.
    return distance(first, writePos_);
}

int SampleRing::newest() const
{
    for (const int first : oldest_)
        if (first >= 0)
            return previous(writePos_);
    return -1;
}

bool SampleRing::allocate(int capacity)
{
    // Capacity drops to 0 before memory is asked for, so that after a failure time and value
    // reject every index.
    data_.clear();
    capacity_ = 0;
    if (capacity <= 0)
        return false;
    try {
        data_.assign(static_cast<std::size_t>(capacity) * stride_, 0.0f);
    } catch (const std::bad_alloc&) {
        data_.clear();
        return false;
    } catch (const std::length_error&) {
        data_.clear();
        return false;
    }
    capacity_ = capacity;
    reset();
    return true;
}

bool SampleRing::growTo(int capacity)
{
    if (capacity <= capacity_)
        return true;
    // The trace that reaches furthest back decides where the kept samples start.
    int start = -1;
    int kept = 0;
    for (std::size_t t = 0; t < oldest_.size(); ++t)
        if (const int n = count(static_cast<int>(t)); n > kept) {
            kept = n;
            start = oldest_[t];
        }
    std::vector<float> grown;
    try {
        grown.assign(static_cast<std::size_t>(capacity) * stride_, 0.0f);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    // next must still wrap at the old capacity here, so capacity_ changes only after the loop.
    // With capacity 4, writePos 1 and start 2, slots 2, 3 and 0 land in 0, 1 and 2.
    for (int i = 0; i < kept; ++i) {
        const auto from = data_.begin() + static_cast<std::ptrdiff_t>(slot(next(start, i)));
        std::copy(from, from + static_cast<std::ptrdiff_t>(stride_),
                  grown.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(i) * stride_));
    }
    data_ = std::move(grown);
    const int oldCapacity = capacity_;
    capacity_ = capacity;
    // Oldest indices are rebased on start: with old capacity 4 and start 2, an oldest of 0 becomes
    // (-2 % 4 + 4) % 4 = 2.
    for (int& first : oldest_)
        if (first >= 0 && kept > 0)
            first = ((first - start) % oldCapacity + oldCapacity) % oldCapacity;
        else
            first = -1;
    writePos_ = kept;
    return true;
}

void SampleRing::reset()
{
    std::fill(oldest_.begin(), oldest_.end(), -1);
    writePos_ = 0;
    for (std::size_t i = 0; i < data_.size(); i += stride_)
        data_[i] = 0.0f;
}

float SampleRing::time(int index) const
{
    if (index < 0 || index >= capacity_)
        return 0.0f;
    return data_[slot(index)];
}

float SampleRing::value(int index, int column) const
{
    if (index < 0 || index >= capacity_ || column < 0 || column >= values_)
        return 0.0f;
    return data_[slot(index) + 1 + static_cast<std::size_t>(column)];
}

void SampleRing::setTime(float t)
{
    if (capacity_ > 0)
        data_[slot(writePos_)] = t;
}

void SampleRing::setValue(int column, float v)
{
    if (capacity_ > 0 && column >= 0 && column < values_)
        data_[slot(writePos_) + 1 + static_cast<std::size_t>(column)] = v;
}

void SampleRing::advance(int traces)
{
    if (capacity_ == 0)
        return;
    const int written = writePos_;
    writePos_ = next(writePos_);
    const int recording = std::clamp(traces, 0, static_cast<int>(oldest_.size()));
    // A trace gives up its oldest sample when writePos reaches it, because that slot is
    // overwritten next. In a ring of 4, completing slot 3 moves writePos to 0, and a trace whose
    // oldest was 0 then starts at 1.
    for (int t = 0; t < recording; ++t) {
        int& first = oldest_[static_cast<std::size_t>(t)];
        if (first < 0)
            first = written;
        else if (first == writePos_)
            first = next(first);
    }
}

int SampleRing::next(int index, int steps) const
{
    if (capacity_ == 0)
        return 0;
    return static_cast<int>((static_cast<long long>(index) + steps) % capacity_);
}

int SampleRing::previous(int index) const
{
    if (capacity_ == 0)
        return 0;
    return index == 0 ? capacity_ - 1 : index - 1;
}

int SampleRing::distance(int from, int to) const
{
    if (capacity_ == 0)
        return 0;
    // From 3 to 1 in a ring of 4 gives (-2 % 4 + 4) % 4 = 2. Equal indices give 0, not a full
    // turn.
    return ((to - from) % capacity_ + capacity_) % capacity_;
}

void SampleRing::removeColumn(int column)
{
    if (column < 0 || column >= values_)
        return;
    for (int i = 0; i < capacity_; ++i) {
        float* sample = data_.data() + slot(i) + 1;
        std::copy(sample + column + 1, sample + values_, sample + column);
        sample[values_ - 1] = 0.0f;
    }
    if (column < static_cast<int>(oldest_.size())) {
        oldest_.erase(oldest_.begin() + column);
        oldest_.push_back(-1);
    }
}

bool SampleRing::append(float t, const float* values, int count, int growBy)
{
    // While loading, writePos may equal capacity_. Samples lie in order from slot 0, so extending
    // the array at its end needs no reordering as in growTo.
    if (writePos_ >= capacity_) {
        const int grown = capacity_ + std::max(growBy, 1);
        try {
            data_.resize(static_cast<std::size_t>(grown) * stride_, 0.0f);
        } catch (const std::bad_alloc&) {
            return false;
        } catch (const std::length_error&) {
            return false;
        }
        capacity_ = grown;
    }
    float* sample = data_.data() + slot(writePos_);
    sample[0] = t;
    const int n = std::clamp(count, 0, values_);
    std::copy(values, values + n, sample + 1);
    std::fill(sample + 1 + n, sample + 1 + values_, 0.0f);
    ++writePos_;
    return true;
}

void SampleRing::finishLoad(int traces)
{
    finishLoad(std::vector<bool>(static_cast<std::size_t>(std::max(traces, 0)), true));
}

void SampleRing::finishLoad(const std::vector<bool>& recorded)
{
    // writePos stays inside the ring: a full one gets room for the next sample.
    if (writePos_ >= capacity_) {
        // A ring of 1000 holding 1000 loaded samples grows to 1001, which makes writePos 1000 a
        // valid index.
        try {
            data_.resize(static_cast<std::size_t>(writePos_ + 1) * stride_, 0.0f);
            capacity_ = writePos_ + 1;
        } catch (const std::bad_alloc&) {
            writePos_ = std::max(capacity_ - 1, 0);  // the last sample gives way
        }
    }
    for (std::size_t t = 0; t < oldest_.size(); ++t)
        oldest_[t] = t < recorded.size() && recorded[t] && writePos_ > 0 ? 0 : -1;
}

}  // namespace kvx
