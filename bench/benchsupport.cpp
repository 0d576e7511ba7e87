/*
 * Supplies the benchmarks with a clock, medians, printed rows, a memory reading and a test scene
 * that depends only on the sphere count. Times taken from the clock are reduced by the median and
 * end up in a row. No state is kept between calls.
 */
#include "benchsupport.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "scene/veltranedoc.h"

namespace bench {

namespace {
// The grid's extent in scene units: inside the view of the default camera
// (15 units away, 45 degrees, 4:3) with room to spare at every edge.
constexpr double kHalfWidth = 6.0;
constexpr double kHalfHeight = 4.5;
constexpr double kHalfDepth = 3.0;
constexpr double kRadiusOfSpacing = 0.4;   // neighbours never touch
constexpr double kWidthPerHeight = 4.0 / 3.0;
constexpr int kDepthRatio = 12;   // about twelve times as many spheres per layer as layers
}  // namespace

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> samples) {
    if (samples.empty()) return 0.0;
    const std::size_t mid = samples.size() / 2;
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(mid), samples.end());
    // For an even count the upper middle value is at mid and nothing before it is larger, so the
    // largest of those is the lower middle: 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
    if (samples.size() % 2 == 1) return samples[mid];
    const double upper = samples[mid];
    const double lower = *std::max_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(mid));
    return (lower + upper) / 2.0;
}

void printRow(const Row& row) {
    // A reference of zero or less prints the ratio 0 instead of dividing by it.
    const double ratio = row.reference > 0.0 ? row.program / row.reference : 0.0;
    const char* verdict = !row.met ? "-" : *row.met ? "yes" : "NO";
    std::printf("row\t%s\t%.4g %s\t%.4g %s (%s)\t%.3g\t%s\t%s\n", row.name.c_str(), row.program, row.unit.c_str(),
                row.reference, row.unit.c_str(), row.referenceName.c_str(), ratio, row.goal.c_str(), verdict);
    // Sends the row out at once, even when stdout is a pipe and would be buffered.
    std::fflush(stdout);
}

bool hasFlag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], flag) == 0) return true;
    return false;
}

void makeGridScene(CVeltraneDoc& doc, int count) {
    doc.SetDefaults();
    // Every division rounds up, so the grid has at least count places and the last layer may be
    // partly filled. For 100 spheres: 3 layers of 34, 6 rows and 6 columns, 108 places in all; dx
    // is 2.4, dy 1.8 and the radius 0.4 * 1.8 = 0.72.
    const int layers = std::max(1, static_cast<int>(std::ceil(std::cbrt(static_cast<double>(count) / kDepthRatio))));
    const double perLayer = std::ceil(static_cast<double>(count) / layers);
    const int rows = std::max(1, static_cast<int>(std::ceil(std::sqrt(perLayer / kWidthPerHeight))));
    const int columns = std::max(1, static_cast<int>(std::ceil(perLayer / rows)));
    auto spacing = [](double half, int n) { return n > 1 ? 2.0 * half / (n - 1) : 0.0; };
    const double dx = spacing(kHalfWidth, columns);
    const double dy = spacing(kHalfHeight, rows);
    const double dz = spacing(kHalfDepth, layers);
    const double radius = kRadiusOfSpacing * std::min(columns > 1 ? dx : 1.0, rows > 1 ? dy : 1.0);
    for (int i = 0; i < count; ++i) {
        const int c = i % columns;
        const int r = (i / columns) % rows;
        const int l = i / (columns * rows);
        const double red = static_cast<double>(c % 7) / 6.0;
        const double green = static_cast<double>(r % 5) / 4.0;
        // Blue takes 1, 2/3 or 1/3 and never 0, so no sphere is black where red and green are both
        // 0.
        const double blue = 1.0 - static_cast<double>(l % 3) / 3.0;
        doc.AddSphere(-kHalfWidth + c * dx, kHalfHeight - r * dy, kHalfDepth - l * dz, red,
                      green, blue, radius);
    }
}

long long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    // The second field counts resident pages, hence the page size; if the file cannot be read the
    // result is 0.
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

std::string withCommas(long long n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits remains, but not right after a minus
        // sign: -123456 becomes -123,456.
        if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-') out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace bench
