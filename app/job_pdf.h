// A job's labels as one PDF document: one page per label at the label's own size, its
// picture drawn dot for dot.
#pragma once

#include <string>
#include <vector>

namespace quern {

// The PDF's bytes, from the labels' PNG pictures (one dot a pixel). Raises when a picture
// cannot be read.
std::string JobPdf(const std::vector<std::string>& pictures, double dotsPerMm);

}  // namespace quern
