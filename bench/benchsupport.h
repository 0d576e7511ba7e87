#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class CVeltraneDoc;

// What every benchmark program shares: timing with medians, the test scenes,
// and the rows it prints for scripts/bench.sh to gather into one table.
namespace bench {

/// Seconds on the monotonic clock.
double now();

/// The median of the samples; the samples are reordered.
double median(std::vector<double> samples);

/// Times `program` and `reference` alternately, `repeats` times each, so
/// that both see the same machine, and returns the two medians in seconds.
template <class Program, class Reference>
std::pair<double, double> timeSideBySide(int repeats, Program&& program, Reference&& reference) {
    std::vector<double> a, b;
    for (int i = 0; i < repeats; ++i) {
        double t0 = now();
        program();
        a.push_back(now() - t0);
        t0 = now();
        reference();
        b.push_back(now() - t0);
    }
    return {median(std::move(a)), median(std::move(b))};
}

/// One line of the table: this program against its reference.
struct Row {
    std::string name;
    double program = 0.0;
    double reference = 0.0;
    std::string unit;            // of both values, e.g. "us/sphere"
    std::string referenceName;   // what the reference is
    std::string goal;            // in words, "-" for none
    std::optional<bool> met;     // empty when the row has no goal
};

/// Prints the row as one tab-separated line starting with "row", which
/// scripts/bench.sh collects from every program.
void printRow(const Row& row);

/// Whether the command line holds `flag`.
bool hasFlag(int argc, char** argv, const char* flag);

/// The view size every paint and pick is measured in.
constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;

/// Fills an empty document with `count` spheres on a grid that lies wholly
/// inside an 800 x 600 view of the default camera, in list order row by row,
/// with colours varying from sphere to sphere and one radius for all. The
/// corners of the view stay empty. The camera is the default one.
void makeGridScene(CVeltraneDoc& doc, int count);

/// A point of the 800 x 600 view that no sphere of a grid scene covers.
constexpr int kEmptyX = 4;
constexpr int kEmptyY = 4;

/// Resident memory of this process in bytes.
long long residentBytes();

/// "1,000,000" for 1000000.
std::string withCommas(long long n);

}  // namespace bench
