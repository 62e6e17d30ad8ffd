#pragma once
// The numbers every part of the engine and the game shares: the circle
// constants, degree and radian conversions and the float guard. Each is the
// nearest float (or double) to its value, so a site that writes the literal
// and a site that names the constant compute the same thing. Any thread.

// Circle constants in single precision.
inline constexpr float kVxPi = 3.14159265358979323846f;
inline constexpr float kVxTwoPi = 6.28318530717958647692f;
inline constexpr float kVxHalfPi = 1.57079632679489661923f;

// Circle constants in double precision, for the few sites that work in f64.
inline constexpr double kVxPi64 = 3.14159265358979323846;
inline constexpr double kVxTwoPi64 = 6.28318530717958647692;

// Angle conversions: degrees * kVxDegToRad is radians. kVxRadToDeg is
// 180 / kVxPi in float (57.2957764), the value the engine has always used,
// one step below the nearest float to 180 / pi.
inline constexpr float kVxDegToRad = 0.0174532925199432957692f;
inline constexpr float kVxRadToDeg = 180.0f / kVxPi;

// The float epsilon (2^-23): the length guard wherever the engine normalises
// or divides by a length, and the smallest squared length it treats as a
// direction.
inline constexpr float kVxEpsilon = 1.1920929e-7f;

// The largest finite float.
inline constexpr float kVxFloatMax = 3.4028235e38f;
