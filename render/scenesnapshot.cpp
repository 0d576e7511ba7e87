#include "render/scenesnapshot.h"

#include "scene/veltranedoc.h"

std::shared_ptr<const SceneSnapshot> SceneSnapshot::of(const CVeltraneDoc& doc) {
    auto snapshot = std::make_shared<SceneSnapshot>();
    snapshot->generation = doc.Generation();
    snapshot->values.resize(doc.m_sphereList.GetCount() * kFloatsPerSphere);
    snapshot->centres.resize(doc.m_sphereList.GetCount() * 3);
    float* out = snapshot->values.data();
    double* centre = snapshot->centres.data();
    for (const CSphere* s : doc.m_sphereList) {
        *centre++ = s->m_x;
        *centre++ = s->m_y;
        *centre++ = s->m_z;
        *out++ = static_cast<float>(s->m_x);
        *out++ = static_cast<float>(s->m_y);
        *out++ = static_cast<float>(s->m_z);
        *out++ = static_cast<float>(s->m_radius);
        *out++ = static_cast<float>(s->m_red);
        *out++ = static_cast<float>(s->m_green);
        *out++ = static_cast<float>(s->m_blue);
    }
    return snapshot;
}

std::vector<SelectionSquare> SelectionSquaresOf(CVeltraneDoc& doc) {
    std::vector<SelectionSquare> squares;
    auto it = doc.m_sphereList.begin();
    for (std::size_t index : doc.SelectedIndices()) {
        const CSphere* s = *(it + static_cast<std::ptrdiff_t>(index));
        // Only a flag of exactly 1 draws the mark.
        if (s->IsSelected() != 1) continue;
        squares.push_back({index, s->m_x - s->m_radius, s->m_y - s->m_radius, s->m_x + s->m_radius,
                           s->m_y + s->m_radius});
    }
    return squares;
}
