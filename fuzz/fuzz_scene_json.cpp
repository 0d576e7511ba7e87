// libFuzzer target: any bytes read as the JSON of `veltrane-scene make --from`.
#include <cstdio>
#include <cstdlib>

#include "scenechecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = scenefuzz::checkSceneJson({data, size});
    if (!fault.empty()) {
        std::fprintf(stderr, "scene JSON fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
