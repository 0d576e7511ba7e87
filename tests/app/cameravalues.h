#pragma once

#include <ostream>

// The nine values of the camera state, in the order the views hold them, as
// tests compare a view's, a document's and a file's.
struct CameraValues {
    float rotX = 0, rotY = 0, rotZ = 0;
    int axisY = 0;
    float transX = 0, transY = 0, transZ = 0, transSpeed = 0, rotSpeed = 0;
    bool operator==(const CameraValues&) const = default;
};

/// The camera values of a view or a document.
template <class T>
CameraValues cameraOf(const T& c) {
    return {c.m_rotX, c.m_rotY, c.m_rotZ, c.m_bAxisY, c.m_transX, c.m_transY, c.m_transZ, c.m_transSpeed, c.m_rotSpeed};
}

inline void PrintTo(const CameraValues& c, std::ostream* out) {
    *out << "rot " << c.rotX << " " << c.rotY << " " << c.rotZ << ", axisY " << c.axisY << ", trans " << c.transX
         << " " << c.transY << " " << c.transZ << ", speeds " << c.transSpeed << " " << c.rotSpeed;
}
