#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// An OpenGL context with no display: EGL on Mesa's surfaceless platform,
/// drawing into an off-screen buffer of a fixed size. Used by tests, by
/// `veltrane-scene render` and by the benchmarks.
class HeadlessGl {
public:
    HeadlessGl();
    ~HeadlessGl();
    HeadlessGl(const HeadlessGl&) = delete;
    HeadlessGl& operator=(const HeadlessGl&) = delete;

    /// Makes a context with an off-screen buffer of width by height pixels
    /// (RGBA 8, depth 24, stencil 8) and makes it current.
    bool create(int width, int height, std::string* error);
    bool makeCurrent();
    /// Gives the context an off-screen buffer of a new size (the old one's
    /// pixels are gone) and makes it current.
    bool resize(int width, int height, std::string* error);
    /// Whether GL draws in software (Mesa's llvmpipe or softpipe): the
    /// context must be current.
    static bool currentIsSoftware();
    int width() const { return width_; }
    int height() const { return height_; }

    /// The buffer's pixels as RGBA bytes, rows from the top.
    std::vector<std::uint8_t> readPixels() const;
    /// The same in GL's order, rows from the bottom, into `rgba`, and, where
    /// `depth` is given, the depth of each pixel as GL's unsigned integers.
    void readFrame(std::vector<std::uint8_t>& rgba, std::vector<std::uint32_t>* depth) const;

private:
    struct Egl;
    std::unique_ptr<Egl> egl_;
    int width_ = 0;
    int height_ = 0;
};
