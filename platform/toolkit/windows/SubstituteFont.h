#pragma once

// The family that stands in for the design's "MS Sans Serif" (DesignFonts.h).
inline constexpr char SubstituteFamily[] = "Microsoft Sans Serif";
