#include "control/PassSources.h"

namespace qd {

ResolvedRegister& PassSources::next(RegAddr address)
{
    // A pass reads a few dozen registers; one that would read ever more shares its last place.
    constexpr size_t most = 256;
    const size_t place = next_ < most ? next_++ : most - 1;
    if (place >= places_.size())
        places_.resize(place + 1);
    if (places_[place].address() != address)
        places_[place] = ResolvedRegister(address);
    return places_[place];
}

} // namespace qd
