/*
 * Forwards a copy of the frame input to scenedrawing, made quick and without cancel.
 */
#include "thumbnaildrawing.h"

namespace thumbnaildrawing {

void DrawFrame(const scenedrawing::FrameInput& input, Projection* projection) {
    scenedrawing::FrameInput quick = input;
    quick.quick = true;
    quick.cancel = nullptr;
    scenedrawing::DrawFrame(quick, projection);
}

}  // namespace thumbnaildrawing
