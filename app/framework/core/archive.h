#pragma once

namespace fw {

/// The binary archive objects are stored in and loaded from.
class Archive {
public:
    bool IsStoring() const { return storing_; }

protected:
    bool storing_ = false;
};

}  // namespace fw
