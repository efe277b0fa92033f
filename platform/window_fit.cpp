#include "platform/window_fit.h"

#include <algorithm>

namespace quorvane::app {

int fittingScale(int areaWidth, int areaHeight, int imageWidth, int imageHeight, int maxScale) {
    if (imageWidth <= 0 || imageHeight <= 0)
        return 1;
    const int fits = std::min(areaWidth / imageWidth, areaHeight / imageHeight);
    return std::clamp(fits, 1, maxScale);
}

ScaleChoice chooseScale(std::optional<int> asked, int fitting) {
    if (!asked)
        return {fitting, false};
    if (*asked > fitting)
        return {fitting, true};
    return {*asked, false};
}

Placement placePicture(int outputWidth, int outputHeight, int imageWidth, int imageHeight) {
    const int scale = std::max(1, std::min(outputWidth / std::max(imageWidth, 1),
                                           outputHeight / std::max(imageHeight, 1)));
    const int width = imageWidth * scale;
    const int height = imageHeight * scale;
    // Centred; a picture larger than the output (scale 1 in a smaller window) is cut evenly
    // on both sides.
    return {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height, scale};
}

} // namespace quorvane::app
