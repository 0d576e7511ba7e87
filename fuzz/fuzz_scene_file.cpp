// libFuzzer target: any bytes opened as a scene file, through the document's
// open and its archive as the program opens a file.
#include <cstdio>
#include <cstdlib>

#include "scenechecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = scenefuzz::checkSceneFile({data, size});
    if (!fault.empty()) {
        std::fprintf(stderr, "scene file fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
