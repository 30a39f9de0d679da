#pragma once

#include "core/Limits.h"

#include <array>
#include <cstdint>

namespace terminal {

// The numeric parameters of one control sequence. A parameter may carry colon-separated
// sub-parameters (SGR 38:2::r:g:b); "omitted" stays distinct from an explicit 0 so each
// sequence can apply its own default.
class VtParams {
public:
    // Number of top-level (semicolon-separated) parameters; "CSI m" has none.
    int count() const { return m_groupCount; }
    bool isOmitted(int index) const { return index >= m_groupCount || m_values[m_groupStart[index]] < 0; }
    // The parameter's value, or `fallback` when it is omitted or absent.
    int value(int index, int fallback) const
    {
        if (index >= m_groupCount)
            return fallback;
        const int v = m_values[m_groupStart[index]];
        return v < 0 ? fallback : v;
    }
    // Sub-parameters that follow the parameter after colons (0 for a plain parameter).
    int subCount(int index) const
    {
        return index < m_groupCount ? m_groupStart[index + 1] - m_groupStart[index] - 1 : 0;
    }
    int sub(int index, int subIndex, int fallback) const
    {
        if (subIndex >= subCount(index))
            return fallback;
        const int v = m_values[m_groupStart[index] + 1 + subIndex];
        return v < 0 ? fallback : v;
    }
    bool isSubOmitted(int index, int subIndex) const
    {
        return subIndex >= subCount(index) || m_values[m_groupStart[index] + 1 + subIndex] < 0;
    }

    // Building, used by the parser.
    void clear()
    {
        m_valueCount = 0;
        m_groupCount = 0;
    }
    // Appends a value; `startsGroup` is false for a colon sub-parameter. Returns false when full.
    bool append(int value, bool startsGroup)
    {
        if (m_valueCount >= limits::maxParameters)
            return false;
        if (startsGroup || m_groupCount == 0)
            m_groupStart[m_groupCount++] = std::uint8_t(m_valueCount);
        m_values[m_valueCount++] = value;
        m_groupStart[m_groupCount] = std::uint8_t(m_valueCount);
        return true;
    }

    // Fills the parameters of one sequence from scratch with its counts kept in registers:
    // through the byte-sized group starts the compiler would otherwise reload them after
    // every store. The parameters are complete once the filler is finished.
    class Filler {
    public:
        explicit Filler(VtParams &params) : m_params(params) {}
        void append(int value, bool startsGroup)
        {
            if (m_values >= limits::maxParameters)
                return;
            if (startsGroup || m_groups == 0)
                m_params.m_groupStart[std::size_t(m_groups++)] = std::uint8_t(m_values);
            m_params.m_values[std::size_t(m_values++)] = value;
        }
        bool empty() const { return m_values == 0; }
        void finish()
        {
            m_params.m_groupStart[std::size_t(m_groups)] = std::uint8_t(m_values);
            m_params.m_valueCount = m_values;
            m_params.m_groupCount = m_groups;
        }

    private:
        VtParams &m_params;
        int m_values = 0;
        int m_groups = 0;
    };

private:
    std::array<std::int32_t, limits::maxParameters> m_values {};
    std::array<std::uint8_t, limits::maxParameters + 1> m_groupStart {};
    int m_valueCount = 0;
    int m_groupCount = 0;
};

// Packs a sequence's private marker, intermediates and final byte into one number so a
// handler can dispatch with a single switch.
constexpr std::uint32_t sequenceId(char finalByte, char intermediate = 0, char privateMarker = 0,
                                   char secondIntermediate = 0)
{
    return (std::uint32_t(std::uint8_t(privateMarker)) << 24) | (std::uint32_t(std::uint8_t(intermediate)) << 16)
        | (std::uint32_t(std::uint8_t(secondIntermediate)) << 8) | std::uint8_t(finalByte);
}

// One ESC, CSI or DCS sequence as the parser hands it over.
struct VtSequence {
    VtParams params;
    char privateMarker = 0;  // one of "<=>?" right after CSI/DCS, else 0
    std::array<char, limits::maxIntermediates> intermediates {};  // zero past intermediateCount
    int intermediateCount = 0;
    char finalByte = 0;

    // The parser keeps the intermediates past intermediateCount zero, so no count is tested.
    std::uint32_t id() const
    {
        static_assert(limits::maxIntermediates == 2);
        return sequenceId(finalByte, intermediates[0], privateMarker, intermediates[1]);
    }
    int param(int index, int fallback) const { return params.value(index, fallback); }
    // Parameter for counts and positions, where 0 means 1 as on the DEC terminals.
    int count(int index) const
    {
        const int v = params.value(index, 1);
        return v == 0 ? 1 : v;
    }
};

}  // namespace terminal
