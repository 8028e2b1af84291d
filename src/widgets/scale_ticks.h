#pragma once
// Tick spacing shared by the meters' scales and the strip chart's axes.
#include <algorithm>
#include <cmath>

namespace zrv {

// Round tick step near raw: 1, 2, 2.5 or 5 times a power of ten.
inline double niceStep(double raw)
{
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double r = raw / mag;
    const double f = r <= 1 ? 1 : r <= 2 ? 2 : r <= 2.5 ? 2.5 : r <= 5 ? 5 : 10;
    return f * mag;
}

// Decimals a tick label needs for a step (2.5 needs one, 0.25 two).
inline int stepDecimals(double step)
{
    for (int d = 0; d < 6; ++d) {
        const double scaled = step * std::pow(10.0, d);
        if (std::abs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled))
            return d;
    }
    return 6;
}

} // namespace zrv
