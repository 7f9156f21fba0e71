// Rich-text markup from outside: any bytes given to GTRichText::SetText, then laid out, painted
// into a small picture and clicked through, without a display.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gt/GTPainter.h"
#include "gt/GTRichText.h"

namespace {

constexpr int WIDTH = 160;
constexpr int HEIGHT = 120;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    GTRichText rich;
    rich.SetGeometry(GTRect::FromSize(0, 0, WIDTH, HEIGHT));
    GTRichText::TextStyle style;
    style.spacing = 2;
    style.leftMargin = 4;
    rich.SetTextStyle(style);
    int clicks = 0;
    rich.LinkClicked.connect([&](GTWidget*, const std::string&, const std::string&) { ++clicks; });
    rich.SetText(std::string(reinterpret_cast<const char*>(data), size));

    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, WIDTH, HEIGHT);
    cairo_t* cr = cairo_create(image);
    {
        GTPainter painter(cr, GTRect::FromSize(0, 0, WIDTH, HEIGHT));
        rich.Paint(painter);
    }
    // Hover, press and release every link, then leave.
    for (const GTRichText::Link& link : std::vector<GTRichText::Link>(rich.Links())) {
        const GTEvent at = GTEvent::Mouse(GTEvent::MouseMove, link.rect.left, link.rect.top, 0);
        rich.OnMouseMove(at);
        rich.GetCursorAt(GTEvent::MouseMove, at.x, at.y);
        rich.OnMouseDown(at);
        rich.OnMouseUp(at, false);
    }
    rich.OnMouseLeave(GTEvent::Mouse(GTEvent::MouseLeave, 0, 0, 0));
    {
        GTPainter painter(cr, GTRect::FromSize(0, 0, WIDTH, HEIGHT));
        rich.Paint(painter);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    return 0;
}
