#pragma once

// Pictures drawn for the templates with Cairo: cover art, bands, rules and badges. Sizes
// are in points; the pictures carry two pixels per point so they print sharply.

#include "DocBuilder.h"

#include <cstdint>
#include <string>

Result<CPictureBytes> DrawCoverArt(double width, double height);
Result<CPictureBytes> DrawBand(double width, double height, uint32_t color, uint32_t accent);
Result<CPictureBytes> DrawRule(double width, double height, uint32_t color);
// A rounded tab with a short Latin label ("UNIT 01", "MEMO", "ANSWER") in white.
Result<CPictureBytes> DrawTab(double width, double height, uint32_t color, const std::string& label);
// A large numeral in a circle, for the unit pages.
Result<CPictureBytes> DrawNumeral(double size, uint32_t color, const std::string& numeral);
