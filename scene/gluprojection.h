#pragma once

#include <GL/gl.h>

/// gluProject's own arithmetic, inline, so that a paint of many spheres
/// projects them in one tight loop and gets every value to the bit that
/// gluProject gives: the same products and sums in the same order (the files
/// that use it are built without fused multiply-adds). False, with nothing
/// written, where gluProject fails (a centre in the plane of the eye).
inline bool ProjectAsGlu(GLdouble objX, GLdouble objY, GLdouble objZ, const GLdouble model[16],
                         const GLdouble proj[16], const GLint viewport[4], GLdouble* winX, GLdouble* winY,
                         GLdouble* winZ) {
    const GLdouble in[4] = {objX, objY, objZ, 1.0};
    GLdouble eye[4];
    for (int i = 0; i < 4; ++i)
        eye[i] = in[0] * model[0 * 4 + i] + in[1] * model[1 * 4 + i] + in[2] * model[2 * 4 + i] +
                 in[3] * model[3 * 4 + i];
    GLdouble clip[4];
    for (int i = 0; i < 4; ++i)
        clip[i] = eye[0] * proj[0 * 4 + i] + eye[1] * proj[1 * 4 + i] + eye[2] * proj[2 * 4 + i] +
                  eye[3] * proj[3 * 4 + i];
    if (clip[3] == 0.0) return false;
    GLdouble x = clip[0] / clip[3];
    GLdouble y = clip[1] / clip[3];
    GLdouble z = clip[2] / clip[3];
    // To 0..1, then to the viewport.
    x = x * 0.5 + 0.5;
    y = y * 0.5 + 0.5;
    z = z * 0.5 + 0.5;
    *winX = x * viewport[2] + viewport[0];
    *winY = y * viewport[3] + viewport[1];
    *winZ = z;
    return true;
}
