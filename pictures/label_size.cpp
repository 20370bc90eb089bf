// The label size of the command line, apart from the preview so that the program reads its
// command line without the module that draws.
#include "fields/numtext.h"
#include "pictures/job_file_preview.h"

namespace quern {

std::optional<std::pair<double, double>> ParseLabelSize(std::string_view text) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos)
        return std::nullopt;
    const auto width = ParseRealText(text.substr(0, x));
    const auto height = ParseRealText(text.substr(x + 1));
    if (!width || !height || !(*width > 0) || !(*height > 0) || *width > 1e5 || *height > 1e5)
        return std::nullopt;
    return std::make_pair(*width, *height);
}

}  // namespace quern
