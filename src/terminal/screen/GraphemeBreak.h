#pragma once

#include <cstdint>

namespace terminal {

// Where grapheme clusters end (Unicode's extended grapheme clusters), asked one pair of
// neighbouring code points at a time as text arrives.
namespace GraphemeBreak {

// Whether a cluster boundary falls between `previous` and `next`. `state` is 0 when
// `previous` starts a cluster and carries, from one call to the next within the cluster,
// what the rules for emoji sequences and flag pairs need to know.
bool between(char32_t previous, char32_t next, std::int32_t &state);

}  // namespace GraphemeBreak

}  // namespace terminal
