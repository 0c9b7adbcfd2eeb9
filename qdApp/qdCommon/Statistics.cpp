#include "qdCommon/Statistics.h"

#include <algorithm>
#include <numeric>

namespace qd {

void CSlidingStatistic::SetSize(s32 window)
{
    window = std::clamp<s32>(window, 1, std::numeric_limits<s16>::max());
    if (window == window_)
        return;
    window_ = window;
    values_.clear();
    values_.reserve(window);
    sum_ = 0;
}

void CSlidingStatistic::Add(double value)
{
    if (Count() == window_) {
        // Summed afresh, so that rounding errors do not pile up over the years.
        values_.erase(values_.begin());
        maximum_ = minimum_ = value;
        sum_ = 0;
        for (const double kept : values_)
            Include(kept);
    }
    values_.push_back(value);
    Include(value);
}

double CSlidingStatistic::Average(s32 newest) const
{
    if (values_.empty())
        return noValue;
    if (newest < 1 || newest >= Count())
        return sum_ / Count();
    return std::accumulate(values_.end() - newest, values_.end(), 0.0) / newest;
}

void CSlidingStatistic::Include(double value)
{
    maximum_ = std::max(maximum_, value);
    minimum_ = std::min(minimum_, value);
    sum_ += value;
}

} // namespace qd
