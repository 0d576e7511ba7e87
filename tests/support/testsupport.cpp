/*
 * Gives the tests a scratch folder with helpers for files, and time limits for waits that are
 * measured on the machine at hand. writeTempFile() and freshFolder() build their paths on
 * tempDir(). The limits form a chain: drawKnownFrame() times a picture drawn in software,
 * knownFrameMs() takes the median of five, patienceMs() scales and bounds it, and settleMs() takes
 * a part of that. The folder, the frame time and the patience are function-local statics, set at
 * their first use and the same from then on.
 */
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace testsupport {

QString tempDir() {
    static QTemporaryDir dir(QDir::tempPath() + "/veltrane-files-XXXXXX");
    return dir.path();
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString writeTempFile(const QString& name, const QByteArray& bytes) {
    const QString path = tempDir() + "/" + name;
    QFile file(path);
    // The name may lead into a subfolder, but that must be there already: opening makes the file,
    // not its folders, and a failure gives an empty path.
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(bytes);
    return path;
}

QString freshFolder(const QString& name) {
    const QString path = tempDir() + "/" + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                  QDir::Name);
}

namespace {

// A known frame takes about 3 ms on a quiet machine of today, which then gets
// 30 s of patience (10 s under mutation); a slower or busier machine more.
constexpr double kFramesOfPatience = 10000;
constexpr double kFramesOfPatienceUnderMutation = 3000;
constexpr int kLeastPatienceMs = 10000;
constexpr int kLeastPatienceUnderMutationMs = 4000;
constexpr int kMostPatienceMs = 600000;
// Nothing seen to happen for this part of the patience (and at least this
// long) settles a wait.
constexpr int kSettlePartsOfPatience = 8;
constexpr int kLeastSettleMs = 2000;

double drawKnownFrame() {
    constexpr int kWidth = 640;
    constexpr int kHeight = 480;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
    const auto begun = std::chrono::steady_clock::now();
    const double radius = kHeight / 2.2;
    const double light[3] = {-0.4, -0.5, 0.77};
    const double lightLength = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double u = (x - kWidth / 2.0) / radius, v = (y - kHeight / 2.0) / radius;
            // The square of the sphere's height above this pixel, negative outside its outline. In
            // the middle u and v are 0, so this is 1, lit is about 0.769 and grey 196.
            const double left = 1.0 - u * u - v * v;
            std::uint32_t grey = 0;
            if (left > 0) {
                const double lit = (u * light[0] + v * light[1] + std::sqrt(left) * light[2]) / lightLength;
                grey = static_cast<std::uint32_t>(255 * std::max(0.0, lit));
            }
            pixels[static_cast<std::size_t>(y) * kWidth + x] = grey * 0x010101u;
        }
    // The picture is read, so that no compiler leaves the drawing out.
    volatile std::uint32_t sum = 0;
    for (std::uint32_t p : pixels) sum = sum + p;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
}

bool underMutation() {
    const char* value = std::getenv("VELTRANE_MUTATION");
    return value && *value && std::string_view(value) != "0";
}

}  // namespace

double knownFrameMs() {
    static const double ms = [] {
        std::array<double, 5> times{};
        for (double& t : times) t = drawKnownFrame();
        std::sort(times.begin(), times.end());
        // The third of five sorted times, so one or two runs slowed by other work do not count.
        return times[times.size() / 2];
    }();
    return ms;
}

int patienceMs() {
    static const int ms = [] {
        if (const char* set = std::getenv("VELTRANE_TEST_PATIENCE")) {
            char* end = nullptr;
            const double seconds = std::strtod(set, &end);
            // "2.5" gives 2500 ms. No least value holds here, only the upper bound; text that
            // starts with no number falls through to the measured patience.
            if (end != set && seconds > 0) return static_cast<int>(std::min(seconds * 1000.0, double(kMostPatienceMs)));
        }
        const bool mutation = underMutation();
        const double scaled = knownFrameMs() * (mutation ? kFramesOfPatienceUnderMutation : kFramesOfPatience);
        const int least = mutation ? kLeastPatienceUnderMutationMs : kLeastPatienceMs;
        // A frame of 0.5 ms would give 5000 ms, which is raised to 10000.
        return static_cast<int>(std::clamp(scaled, double(least), double(kMostPatienceMs)));
    }();
    return ms;
}

// A patience of 30000 gives 3750, one of 10000 gives 2000 instead of 1250, and one of 1000, set
// outright, gives 1000: the outer min keeps settling within the patience.
int settleMs() { return std::min(patienceMs(), std::max(kLeastSettleMs, patienceMs() / kSettlePartsOfPatience)); }

}  // namespace testsupport
