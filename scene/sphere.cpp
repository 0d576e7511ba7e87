#include "sphere.h"

#include "core/addresssanitizer.h"
#include "core/archive.h"
#include "core/debug.h"
#include "slotpool.h"

FW_IMPLEMENT_SERIAL(CSphere, fw::Object, 2)

namespace {
// Under the address sanitizer every sphere is a heap block of its own, so
// that its leak checker sees each one.
constexpr bool kPooled = !fw::kAddressSanitizer;

// Spheres lie side by side, each as long as it is: the pick and the frame
// read their places from the document's arrays, not from the spheres.
constexpr std::size_t kSphereAlignment = alignof(CSphere);

// Made on first use and never destroyed: spheres still alive when the
// program ends must not find their pool gone.
SlotPool& spherePool() {
    static SlotPool* const pool = new SlotPool(sizeof(CSphere), kSphereAlignment);
    return *pool;
}
}  // namespace

CSphere::CSphere(double x, double y, double z, double red, double green, double blue, double radius)
    : m_x(x), m_y(y), m_z(z), m_red(red), m_green(green), m_blue(blue), m_radius(radius) {}

void CSphere::Serialize(fw::Archive& ar) {
    if (ar.IsStoring()) {
        ar << m_x << m_y << m_z << m_red << m_green << m_blue << m_radius;
    } else {
        ar.Read(m_x, m_y, m_z, m_red, m_green, m_blue, m_radius);
    }
}

void* CSphere::operator new(std::size_t size) {
    FW_ASSERT(size == sizeof(CSphere));
    return kPooled ? spherePool().allocate() : ::operator new(size);
}

void CSphere::operator delete(void* p) noexcept {
    if (kPooled) spherePool().release(p);
    else ::operator delete(p);
}
