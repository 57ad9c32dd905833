#pragma once

#include <cstdint>
#include <vector>

// The byte strings the test cases are made of.
namespace casebytes {

using Bytes = std::vector<uint8_t>;

// The pieces one after the other: join({header, body}) or a case's arrivals.
inline Bytes join(const std::vector<Bytes> &pieces)
{
    Bytes all;
    for (const Bytes &piece : pieces)
        all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

}  // namespace casebytes
