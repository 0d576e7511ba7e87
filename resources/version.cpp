/*
 * Keeps the program's version details in one read-only constant and hands out its address, which
 * stays valid until the program ends.
 */
#include "resources.h"

namespace {

const fw::VersionResource kVersion{
    .fileVersion = "1.0.0.1",
    .productVersion = "1.0.0.1",
    .companyName = "Veltrane developers",
    .fileDescription = "Veltrane sphere scene editor",
    .internalName = "Veltrane.exe",
    .originalFilename = "Veltrane.exe",
    .productName = "Veltrane",
    .legalCopyright = "Copyright (C) 2026 Veltrane developers",
};

}  // namespace

const fw::VersionResource* veltrane_resources::version() { return &kVersion; }
