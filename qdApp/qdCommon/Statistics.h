#pragma once

#include "platform/Bytes.h"

#include <limits>
#include <vector>

namespace qd {

/// The last few samples of a signal, to smooth it and to tell its spread.
class CSlidingStatistic {
public:
    /// What `Average` answers for an empty window.
    static constexpr double noValue = std::numeric_limits<float>::max();

    explicit CSlidingStatistic(s32 window = 1) { SetSize(window); }

    /// 1 to 32767 samples. A new size empties the window, but keeps the extremes until it is full again.
    void SetSize(s32 window);
    void Add(double value);
    void AddInt(s32 value) { Add(value); }

    /// Of that many of the newest samples; of all when the number is below 1 or there are not so many.
    double Average(s32 newest = 0) const;
    double Maximum() const { return maximum_; }
    double Minimum() const { return minimum_; }
    double Sum() const { return sum_; }
    s32 Count() const { return static_cast<s32>(values_.size()); }
    s32 Window() const { return window_; }

private:
    void Include(double value);

    double maximum_ = -noValue;
    double minimum_ = noValue;
    s32 window_ = 0;
    std::vector<double> values_; ///< oldest first
    double sum_ = 0;
};

/// The average of a value that is held over periods of different weight. Stored as it is; `{}` is the empty one.
struct WeightedAverage {
    double last;
    double weightedSum;
    double weightSum;

    void Reset() { *this = {}; }
    void SetValue(double value) { last = value; }
    void CopyFrom(const WeightedAverage& other) { *this = other; }

    /// Counts the last value with that weight.
    void Add(double weight)
    {
        weightedSum += last * weight;
        weightSum += weight;
    }

    /// Takes in a later period.
    void Merge(const WeightedAverage& other)
    {
        last = other.last;
        weightedSum += other.weightedSum;
        weightSum += other.weightSum;
    }

    /// The last value while there is no weight.
    double Value() const { return weightSum == 0 ? last : weightedSum / weightSum; }

    bool operator==(const WeightedAverage&) const = default;
};
static_assert(sizeof(WeightedAverage) == 24);

} // namespace qd
