#include "runtimeclass.h"

#include <vector>

namespace fw {

bool RuntimeClass::isDerivedFrom(const RuntimeClass* other) const {
    for (const RuntimeClass* c = this; c; c = c->base)
        if (c == other) return true;
    return false;
}

namespace {
// A function-local list, so that registrations from other translation units'
// static initialisers always find it constructed.
std::vector<const RuntimeClass*>& registry() {
    static std::vector<const RuntimeClass*> classes;
    return classes;
}
}  // namespace

void ClassRegistry::add(const RuntimeClass* record) { registry().push_back(record); }

const RuntimeClass* ClassRegistry::find(std::string_view name) {
    for (const RuntimeClass* c : registry())
        if (name == c->name) return c;
    return nullptr;
}

}  // namespace fw
