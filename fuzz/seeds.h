#pragma once

#include <string>
#include <vector>

// The seed corpus of the fuzz targets: the inputs the fuzzer starts from, made
// by the program's own writers where the input is a valid one.
namespace scenefuzz {

struct Seed {
    std::string name;    // a file name for the corpus folder
    std::string bytes;
};

/// Scene files: the default scene, small and odd valid ones (special values,
/// the long forms of counts and tags) and the kinds of file the loader refuses,
/// whose names begin with "refused-".
std::vector<Seed> sceneFileSeeds();

/// JSON texts: the dumps of those valid scenes, and texts the reader refuses.
std::vector<Seed> sceneJsonSeeds();

}  // namespace scenefuzz
