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

SharpPlacement fitPicture(int outputWidth, int outputHeight, int imageWidth, int imageHeight,
                          FitMode mode) {
    const Placement whole = placePicture(outputWidth, outputHeight, imageWidth, imageHeight);
    if (mode == FitMode::whole || imageWidth <= 0 || imageHeight <= 0 || outputWidth <= 0 ||
        outputHeight <= 0)
        return {whole, whole.scale, false};
    // The largest size of the picture's shape that fits: limited by the height unless the
    // width runs out first (the products stay far below int's range for any real screen).
    const long long byHeight = static_cast<long long>(imageWidth) * outputHeight;
    const long long byWidth = static_cast<long long>(imageHeight) * outputWidth;
    int width, height;
    if (byHeight <= byWidth) {
        height = outputHeight;
        width = static_cast<int>(byHeight / imageHeight);
    } else {
        width = outputWidth;
        height = static_cast<int>(byWidth / imageWidth);
    }
    if (width <= whole.width && height <= whole.height && whole.x >= 0 && whole.y >= 0)
        return {whole, whole.scale, false}; // the whole-number enlargement fills it already
    // Drawn one whole number larger than what fits (at least 1), then shrunk smoothly.
    const bool fitsOnce = whole.width <= outputWidth && whole.height <= outputHeight;
    const int enlarged = fitsOnce ? whole.scale + 1 : 1;
    const Placement placed{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height,
                           whole.scale};
    return {placed, enlarged, true};
}

} // namespace quorvane::app
