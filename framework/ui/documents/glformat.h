#pragma once

#include <QSurfaceFormat>
#include <cstdint>
#include <thread>

namespace fw {

/// What a view asks of its drawing surface: the fields of a classic pixel
/// format request, translated to Qt surface formats by ChoosePixelFormat.
struct PixelFormatRequest {
    std::uint16_t size = 40;
    std::uint16_t version = 1;
    std::uint32_t flags = 0;   // kDrawToWindow | kSupportOpenGl | kDoubleBuffer ...
    std::uint8_t pixelType = 0;   // 0: RGBA
    std::uint8_t colorBits = 0;
    std::uint8_t redBits = 0, redShift = 0, greenBits = 0, greenShift = 0, blueBits = 0, blueShift = 0;
    std::uint8_t alphaBits = 0, alphaShift = 0;
    std::uint8_t accumBits = 0, accumRedBits = 0, accumGreenBits = 0, accumBlueBits = 0, accumAlphaBits = 0;
    std::uint8_t depthBits = 0;
    std::uint8_t stencilBits = 0;
    std::uint8_t auxBuffers = 0;
    std::uint8_t layerType = 0;
    std::uint8_t reserved = 0;
    std::uint32_t layerMask = 0, visibleMask = 0, damageMask = 0;

    static constexpr std::uint32_t kDoubleBuffer = 0x00000001;
    static constexpr std::uint32_t kDrawToWindow = 0x00000004;
    static constexpr std::uint32_t kSupportOpenGl = 0x00000020;
    static constexpr std::uint32_t kStereoDontCare = 0x80000000;
};

/// The index of the best surface format on offer for the request, or 0 when
/// none can draw with OpenGL at all. The deepest depth buffer up to the one
/// asked for wins. Indices stay valid for the life of the process. A request
/// met before costs nothing; a new kind makes one trial context at most.
int ChoosePixelFormat(const PixelFormatRequest& request);

/// ChoosePixelFormat for a request on a thread of its own, while the caller
/// builds windows that need no GL: the trial context it may make, and with
/// the first context of a process the start of the driver (tens of
/// milliseconds with a software rasteriser), then cost the caller nothing.
/// A later ChoosePixelFormat of the same request finds the format chosen.
/// Call wait() before anything on the caller's thread may make a GL widget,
/// context or window, so that GL never starts on two threads at once; the
/// object waits as it goes in any case, and must go before the application
/// object does.
class FormatTrial {
public:
    explicit FormatTrial(const PixelFormatRequest& request);
    ~FormatTrial();
    FormatTrial(const FormatTrial&) = delete;
    FormatTrial& operator=(const FormatTrial&) = delete;

    /// Returns once the format is chosen.
    void wait();

private:
    std::thread thread_;
};

/// The Qt surface format of an index from ChoosePixelFormat; index 1 is the
/// platform's default format. Fills `request` with its description and
/// returns false for an index that names no format.
bool DescribePixelFormat(int index, PixelFormatRequest* request);
QSurfaceFormat SurfaceFormatOf(int index);

}  // namespace fw
