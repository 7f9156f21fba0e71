#pragma once

#include <cstdint>
#include <vector>

#include "gt/GTTypes.h"
#include "platform/WindowSurface.h"

// A window's picture painted off the screen: a paint pass presents into it as it would into the
// window. Either an ARGB32 image of its own (a screenshot, a test's window), where each picture
// replaces what was there, or a part of a larger picture (a sheet that shows several windows),
// where each picture is drawn over what the sheet already shows, clipped to the part.
class GTPictureSurface : public platform::WindowSurface {
public:
    // An image of its own, transparent at first.
    GTPictureSurface(int width, int height);
    // The part of `sheet` at (x, y) of that size; the sheet stays the caller's.
    GTPictureSurface(cairo_surface_t* sheet, int x, int y, int width, int height);
    ~GTPictureSurface() override;
    GTPictureSurface(const GTPictureSurface&) = delete;
    GTPictureSurface& operator=(const GTPictureSurface&) = delete;

    // False when the image could not be made (a size too large for memory).
    bool IsValid() const;
    cairo_surface_t* Image() const { return m_image; }

    // Overridden from platform::WindowSurface:
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    bool Present(cairo_surface_t* image, int x, int y) override;
    bool PushLayered(cairo_surface_t* image) override { return Present(image, 0, 0); }

    // For an image of its own: copies premultiplied ARGB32 rows into `area`, as far as both reach.
    void Paste(const std::vector<std::uint32_t>& pixels, int width, int height, const GTRect& area);
    // For an image of its own: row `y`'s pixels; rows lie Stride() pixels apart.
    std::uint32_t* Row(int y);
    int Stride() const;

private:
    cairo_surface_t* m_image;
    bool m_owned;
    int m_x { 0 }, m_y { 0 };
    int m_width, m_height;
};
