/*
 * Copies a document's spheres into flat arrays, so that drawing need not go back to the document.
 * Callers asking for the same generation share one copy while somebody holds it. Selection squares
 * are worked out separately, afresh on each call.
 */
#include "render/scenesnapshot.h"

#include <mutex>
#include <unordered_map>

#include "scene/veltranedoc.h"

std::shared_ptr<const SceneSnapshot> SceneSnapshot::of(const CVeltraneDoc& doc) {
    auto snapshot = std::make_shared<SceneSnapshot>();
    snapshot->generation = doc.Generation();
    snapshot->values.resize(doc.m_sphereList.GetCount() * kFloatsPerSphere);
    snapshot->centres.resize(doc.m_sphereList.GetCount() * 3);
    // Each sphere must advance these by exactly kFloatsPerSphere floats and three doubles, the
    // sizes allotted above: the third sphere's centre starts at centres[6].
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

std::shared_ptr<const SceneSnapshot> SceneSnapshot::sharedOf(const CVeltraneDoc& doc) {
    // Generations name one document's spheres at one time, whichever the
    // document: they key the snapshots alone. A snapshot nobody holds goes.
    static std::mutex mutex;
    static std::unordered_map<std::uint64_t, std::weak_ptr<const SceneSnapshot>> held;
    std::lock_guard lock(mutex);
    // An entry can outlive its snapshot, and lock() then gives null. The new copy is made under
    // the mutex, so concurrent callers do not each build one.
    if (auto found = held.find(doc.Generation()); found != held.end())
        if (auto snapshot = found->second.lock()) return snapshot;
    // Without this sweep, dead entries of past generations would pile up.
    std::erase_if(held, [](const auto& entry) { return entry.second.expired(); });
    auto snapshot = of(doc);
    held[doc.Generation()] = snapshot;
    return snapshot;
}

std::vector<SelectionSquare> SelectionSquaresOf(const CVeltraneDoc& doc) {
    std::vector<SelectionSquare> squares;
    auto it = doc.m_sphereList.begin();
    for (std::size_t index : doc.SelectedIndices()) {
        const CSphere* s = *(it + static_cast<std::ptrdiff_t>(index));
        // Only a flag of exactly 1 draws the mark.
        if (s->IsSelected() != 1) continue;
        // A sphere at (5, 2) of radius 1 gives the corners (4, 1) and (6, 3).
        squares.push_back({index, s->m_x - s->m_radius, s->m_y - s->m_radius, s->m_x + s->m_radius,
                           s->m_y + s->m_radius});
    }
    return squares;
}
