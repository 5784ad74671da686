#pragma once
// Window sizes are kept in twips, as the product's windows were laid out;
// the screen shows 15 twips per pixel.

namespace twips
{

constexpr int kPerPixel = 15;
constexpr int px(int twips)
{
    return (twips + kPerPixel / 2) / kPerPixel;
}

} // namespace twips
