#include "engine/math/VxSinTable.h"

namespace {

// pi / 2 split so that q * kHalfPiHi is exact for the small q used here
// and the reduced angle keeps full double precision.
constexpr double kHalfPiHi = 1.57079632673412561417e+00;
constexpr double kHalfPiLo = 6.07710050650619224932e-11;
constexpr double kHalfPi = 1.57079632679489661923;

// Taylor series on |r| <= pi/4; the terms beyond these are below 1e-20.
constexpr double sinSeries(double r) {
    const double r2 = r * r;
    double term = r;
    double sum = r;
    for (int n = 1; n <= 11; ++n) {
        term *= -r2 / static_cast<double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

constexpr double cosSeries(double r) {
    const double r2 = r * r;
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= 11; ++n) {
        term *= -r2 / static_cast<double>((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sum;
}

// The sine of entry i, computed in double precision and rounded once to
// float. Usable both at compile time and at run time with identical results.
constexpr float sineEntry(int i) {
    const float angle = static_cast<float>(i) * 6.2831855f * 0.000244140625f;
    const double x = angle;
    const int q = static_cast<int>(x / kHalfPi + 0.5);
    const double r = (x - q * kHalfPiHi) - q * kHalfPiLo;
    double s = 0.0;
    switch (q & 3) {
        case 0: s = sinSeries(r); break;
        case 1: s = cosSeries(r); break;
        case 2: s = -sinSeries(r); break;
        default: s = -cosSeries(r); break;
    }
    return static_cast<float>(s);
}

constexpr VxSinTable buildSinTable() {
    VxSinTable table{};
    for (int i = 0; i < VxSinTable::kSize; ++i) {
        table.mSin[i] = sineEntry(i);
        table.mRootStep[i] = 0.015625f;
    }
    return table;
}

}  // namespace

constinit VxSinTable gSinTable = buildSinTable();

void fillSineTable() {
    for (int i = 0; i < VxSinTable::kSize; ++i) {
        gSinTable.mSin[i] = sineEntry(i);
        gSinTable.mRootStep[i] = 0.015625f;
    }
}
