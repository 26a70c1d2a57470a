#pragma once

// The version the splash and the about box show.
inline constexpr const char* kVersionText = "Version 0.9b1";
