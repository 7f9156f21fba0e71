/*
 * Draws shapes, skin pictures and text with Cairo, either straight onto a target context or
 * through an off-screen buffer that the destructor presents to a window or copies to the target.
 * Buffers are kept between passes, one opaque and one layered. A reused buffer is stale and is
 * cleared lazily, or not at all when the first drawing replaces every pixel. Nine-grid bands whose
 * rows are all alike are drawn as a single row, and the remaining rows are held and written out
 * only when something draws over them or the pass ends. For this reason every drawing call first
 * clears a stale buffer and writes the held rows it covers. Save and Restore pair Cairo's state
 * with the painter's own origin, clip, font and text colour.
 */
#include "gt/GTPainter.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "gt/GTFaceTable.h"
#include "gt/GTImage.h"
#include "gt/GTResourceManager.h"
#include "platform/WindowSurface.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Off-screen buffers. A window repaints at the same size again and again; keeping the last
// buffer of each kind saves allocating (and faulting in) megabytes on every pass.

struct BufferCache {
    // Each slot holds one buffer that no painter is using. AcquireBuffer empties the slot and
    // ReleaseBuffer refills it.
    cairo_surface_t* opaque { nullptr };
    cairo_surface_t* layered { nullptr };
    ~BufferCache() {
        if (opaque) cairo_surface_destroy(opaque);
        if (layered) cairo_surface_destroy(layered);
    }
};

// A function-local static, so the cache is built on first use and its buffers are destroyed at
// program exit.
BufferCache& Buffers() {
    static BufferCache cache;
    return cache;
}

// A buffer of `width` × `height` logical pixels at `scale` device pixels each: RGB24 for opaque
// painters (black when cleared, and its alpha can never leak into a window), ARGB32 for layered
// ones (transparent when cleared). A new buffer starts cleared; a reused one is `stale`, holding
// the last pass's pixels.
cairo_surface_t* AcquireBuffer(int width, int height, bool layered, int scale, bool& stale) {
    // Negative sizes become zero. The surface is sized in device pixels: a 100×40 area at scale 2
    // needs 200×80.
    width = std::max(width, 0) * scale;
    height = std::max(height, 0) * scale;
    cairo_surface_t*& slot = layered ? Buffers().layered : Buffers().opaque;
    double slotScale = 0;
    // Cairo reports the device scale only for an existing surface. An empty slot leaves slotScale
    // at 0, so it can never match.
    if (slot) cairo_surface_get_device_scale(slot, &slotScale, &slotScale);
    if (slot && cairo_image_surface_get_width(slot) == width && cairo_image_surface_get_height(slot) == height &&
        slotScale == scale) {
        cairo_surface_t* buffer = slot;
        // The buffer leaves the cache, so a second painter created while this one is alive gets a
        // new buffer instead of the same pixels.
        slot = nullptr;
        // A zero-height buffer has no pixels to clear, so it is never stale.
        stale = height > 0;
        return buffer;
    }
    cairo_surface_t* buffer =
        cairo_image_surface_create(layered ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
    // Setting the device scale lets drawing use logical coordinates while Cairo renders at device
    // resolution.
    cairo_surface_set_device_scale(buffer, scale, scale);
    stale = false;
    return buffer;
}

void ReleaseBuffer(cairo_surface_t* buffer, bool layered) {
    cairo_surface_t*& slot = layered ? Buffers().layered : Buffers().opaque;
    // Any buffer cached meanwhile, for example by a nested painter, is destroyed, so at most one
    // buffer per kind stays cached.
    if (slot) cairo_surface_destroy(slot);
    slot = buffer;
}

// Stretches at least this large (in target pixels) are kept stretched for the next pass.
constexpr long long MIN_CACHED_STRETCH = 2048;

// ---------------------------------------------------------------------------------------------
// Colours.

void SetColor(cairo_t* cr, GTColor color) {
    // GTColor components are 0–255, and Cairo takes them as 0–1.
    cairo_set_source_rgb(cr, GTRed(color) / 255.0, GTGreen(color) / 255.0, GTBlue(color) / 255.0);
}

// The painter's own nine-grid cut storage (DrawNineGrid), shared by all painters.
std::array<GTSlice, NineGrid::PartCount>& PainterCutStorage() {
    // DrawNineGrid overwrites these cuts on every call, so the grid it builds is only valid until
    // the next call.
    static std::array<GTSlice, NineGrid::PartCount> storage;
    return storage;
}

// Sets `count` pixels to `value`, eight at a time so that the compiler stores them in wide words.
void FillPixels(std::uint32_t* out, int count, std::uint32_t value) {
    // Any remainder below eight is set one pixel at a time by the second loop.
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        out[i] = value;
        out[i + 1] = value;
        out[i + 2] = value;
        out[i + 3] = value;
        out[i + 4] = value;
        out[i + 5] = value;
        out[i + 6] = value;
        out[i + 7] = value;
    }
    for (; i < count; ++i) out[i] = value;
}

// The rectangle of the sheet a slice is drawn from. The slice's rectangle is in logical pixels;
// a sheet for high-density screens holds it at its scale.
GTRect SliceSource(const GTSlice& slice) {
    // A slice at (10, 4), 8×8 in size, on a sheet at scale 2 reads the sheet pixels (20, 8) to
    // (36, 24).
    const int scale = slice.image->Scale();
    return GTRect::FromSize(slice.x * scale, slice.y * scale, slice.width * scale, slice.height * scale);
}

// A part of a nine-grid and where it goes.
struct PlacedPart {
    const GTSlice* slice { nullptr };
    GTRect dest;
};

// Whether the parts that draw anything tile `rect` exactly: each of its pixels under one of them.
bool TilesExactly(const PlacedPart* parts, int count, const GTRect& rect) {
    // Parts with no image, no size or an empty destination paint nothing, so they neither cover
    // pixels nor count as overlaps.
    auto draws = [&](int i) {
        const GTSlice& s = *parts[i].slice;
        return s.image && s.width > 0 && s.height > 0 && !parts[i].dest.IsEmpty();
    };
    long long covered = 0;
    for (int i = 0; i < count; ++i) {
        if (!draws(i)) continue;
        const GTRect& dest = parts[i].dest;
        // A part that reaches outside the rectangle would paint pixels the grid does not own.
        if (dest.Intersect(rect) != dest) return false;
        // Comparing each drawing part with the earlier ones finds every overlapping pair once.
        for (int j = 0; j < i; ++j)
            if (draws(j) && parts[j].dest.Intersects(dest)) return false;
        covered += static_cast<long long>(dest.Width()) * dest.Height();
    }
    // With every part inside the rectangle and no overlaps, equal areas mean no gaps: four 50×20
    // parts cover a 100×40 rectangle exactly.
    return covered == static_cast<long long>(rect.Width()) * rect.Height();
}

void RoundRectPath(cairo_t* cr, double x, double y, double w, double h, double rx, double ry) {
    // Radii larger than half the side are capped, so opposite corners meet but never cross.
    rx = std::min(rx, w / 2);
    ry = std::min(ry, h / 2);
    // A zero radius in either direction gives square corners, so a plain rectangle is used.
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // A unit arc scaled by the two radii becomes a quarter ellipse. The save and restore keep that
    // scaling off the rest of the path.
    auto corner = [&](double cx, double cy, double from, double to) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, from, to);
        cairo_restore(cr);
    };
    // Starting a new sub-path keeps the first arc from being joined by a line to any current
    // point.
    cairo_new_sub_path(cr);
    // Clockwise on screen with y pointing down: top-right, bottom-right, bottom-left, top-left.
    // Cairo adds the straight sides between the arcs.
    corner(x + w - rx, y + ry, -M_PI / 2, 0);
    corner(x + w - rx, y + h - ry, 0, M_PI / 2);
    corner(x + rx, y + h - ry, M_PI / 2, M_PI);
    corner(x + rx, y + ry, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and destruction.

GTPainter::GTPainter(cairo_t* target, const GTRect& area) { Begin(target, area, true, false); }

// The area is the target's clip extents rounded outward to whole pixels. A null target gives an
// empty area.
GTPainter::GTPainter(cairo_t* target, bool buffered) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (target) cairo_clip_extents(target, &x1, &y1, &x2, &y2);
    GTRect area { static_cast<int>(std::floor(x1)), static_cast<int>(std::floor(y1)), static_cast<int>(std::ceil(x2)),
                  static_cast<int>(std::ceil(y2)) };
    Begin(target, area, buffered, false);
}

GTPainter::GTPainter(platform::WindowSurface& window, const GTRect& area) : m_window(&window) {
    Begin(nullptr, area, true, false);
}

// The whole window is painted into a layered buffer, which the destructor tries to push as a
// layered window first.
GTPainter::GTPainter(platform::WindowSurface& window) : m_window(&window) {
    Begin(nullptr, GTRect { 0, 0, window.Width(), window.Height() }, true, true);
}

void GTPainter::Begin(cairo_t* target, const GTRect& area, bool buffered, bool layered) {
    m_target = target;
    m_area = area;
    // Without a target there is nowhere to draw directly, so the painter always buffers.
    m_buffered = buffered || !target;
    m_layered = layered;
    // The tracked clip is kept in target coordinates, like m_area.
    m_state.clip = area;
    if (m_buffered) {
        // A window on a high-density screen gets its pictures at its device resolution: text and
        // drawn shapes come out sharp.
        const int scale = m_window ? std::clamp(m_window->Scale(), 1, 4) : 1;
        bool stale = false;
        m_buffer = AcquireBuffer(area.Width(), area.Height(), layered, scale, stale);
        m_stale = stale;
        m_cr = cairo_create(m_buffer);
        cairo_matrix_t matrix;
        // The base matrix maps target coordinates into the buffer: the area's top-left corner
        // lands at buffer pixel (0, 0).
        cairo_matrix_init_translate(&matrix, -area.left, -area.top);
        std::memcpy(m_baseMatrix, &matrix, sizeof matrix);
    } else {
        // Drawing goes straight to the caller's context. The save is undone in the destructor, so
        // the target keeps its own state.
        m_cr = cairo_reference(target);
        cairo_save(m_cr);
        cairo_matrix_t matrix;
        cairo_get_matrix(m_cr, &matrix);
        std::memcpy(m_baseMatrix, &matrix, sizeof matrix);
        // The target's clip is recorded because SetClipRect resets the Cairo clip and must then
        // rebuild it. A clip that cannot be listed as rectangles is replaced by the area.
        cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(m_cr);
        if (clip->status == CAIRO_STATUS_SUCCESS) {
            m_baseClipAll = false;
            for (int i = 0; i < clip->num_rectangles; ++i) {
                const cairo_rectangle_t& r = clip->rectangles[i];
                m_baseClip.push_back(GTRect { static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
                                              static_cast<int>(std::ceil(r.x + r.width)),
                                              static_cast<int>(std::ceil(r.y + r.height)) });
            }
        } else {
            m_baseClipAll = false;
            m_baseClip.push_back(area);
        }
        cairo_rectangle_list_destroy(clip);
    }
    // The origin starts at (0, 0), so this installs the base matrix.
    ApplyOrigin();
}

GTPainter::~GTPainter() {
    while (!m_saved.empty()) Restore();
    if (!m_buffered) {
        cairo_restore(m_cr);
        cairo_destroy(m_cr);
        return;
    }
    // A pass that drew nothing over a reused buffer still shows a cleared buffer, not the previous
    // pass's pixels.
    ClearStaleBuffer();
    cairo_destroy(m_cr);
    // Cairo must finish its pending work before other code reads the buffer's pixels.
    cairo_surface_flush(m_buffer);
    bool shown = false;
    if (m_window) {
        // A window receives the buffer's pixels as they are, so every held row must be written
        // into them first.
        WriteHeldRows();
        // When the layered push fails or is not used, the buffer is presented at the area's
        // position instead.
        if (m_layered) shown = m_window->PushLayered(m_buffer);
        if (!shown) m_window->Present(m_buffer, m_area.left, m_area.top);
    } else if (m_target) {
        CopyToTarget();
    }
    if (m_heldRow) cairo_surface_destroy(m_heldRow);
    // The buffer goes back to the cache for the next painter of the same kind.
    ReleaseBuffer(m_buffer, m_layered);
}

void GTPainter::CopyToTarget() {
    // A row reaches the target's pixels as it is only through a whole-pixel translation; any other
    // transformation samples the rows around it too.
    cairo_matrix_t matrix;
    cairo_get_matrix(m_target, &matrix);
    double scaleX = 0, scaleY = 0;
    cairo_surface_get_device_scale(cairo_get_group_target(m_target), &scaleX, &scaleY);
    // Held rows are only repeated on a plain whole-pixel copy. Any scaling, rotation, fractional
    // offset or device scale on the target writes them into the buffer first, and the loop below
    // then copies one run.
    if (matrix.xx != 1 || matrix.yy != 1 || matrix.xy != 0 || matrix.yx != 0 || matrix.x0 != std::floor(matrix.x0) ||
        matrix.y0 != std::floor(matrix.y0) || scaleX != 1 || scaleY != 1)
        WriteHeldRows();
    cairo_save(m_target);
    cairo_set_operator(m_target, CAIRO_OPERATOR_SOURCE);
    // Runs of rows alike in being held or not: held ones repeat their row, the others are copied.
    const int height = m_heldCount ? static_cast<int>(m_held.size()) : m_area.Height();
    for (int top = 0; top < height;) {
        const bool held = m_heldCount && m_held[top];
        int bottom = top + 1;
        while (bottom < height && (m_heldCount && m_held[bottom]) == held) ++bottom;
        if (held) {
            // The one-row surface repeats downwards, so each row of the run receives the held row.
            cairo_set_source_surface(m_target, m_heldRow, m_area.left, m_area.top + top);
            cairo_pattern_set_extend(cairo_get_source(m_target), CAIRO_EXTEND_REPEAT);
        } else {
            cairo_set_source_surface(m_target, m_buffer, m_area.left, m_area.top);
        }
        cairo_rectangle(m_target, m_area.left, m_area.top + top, m_area.Width(), bottom - top);
        cairo_fill(m_target);
        top = bottom;
    }
    cairo_restore(m_target);
}

cairo_t* GTPainter::Context() const {
    // Callers draw on the raw context without going through the painter's checks, so the pending
    // clear and all held rows are settled first.
    ClearStaleBuffer();
    WriteHeldRows();
    return m_cr;
}

void GTPainter::ClearStaleBuffer() const {
    if (!m_stale) return;
    m_stale = false;
    // Writing pixels directly needs a flush before and mark_dirty after, so that Cairo neither
    // overwrites the change nor keeps stale copies.
    cairo_surface_flush(m_buffer);
    std::memset(
        cairo_image_surface_get_data(m_buffer), 0,
        static_cast<std::size_t>(cairo_image_surface_get_stride(m_buffer)) * cairo_image_surface_get_height(m_buffer));
    cairo_surface_mark_dirty(m_buffer);
}

bool GTPainter::CoversBuffer(const GTRect& rect) const {
    auto holds = [](const GTRect& outer, const GTRect& inner) { return outer.Intersect(inner) == inner; };
    // True only when a buffered painter's rectangular clip spans the whole area and the rectangle,
    // shifted by the origin, covers it too: then a fill reaches every pixel.
    return m_buffered && m_state.clipIsRect && holds(m_state.clip, m_area) &&
           holds(rect.Offset(m_state.origin.x, m_state.origin.y), m_area);
}

// ---------------------------------------------------------------------------------------------
// State.

void GTPainter::ApplyOrigin() {
    cairo_matrix_t matrix;
    // The origin is always applied on top of the base matrix, never on top of an earlier origin,
    // so repeated SetOrigin calls do not add up.
    std::memcpy(&matrix, m_baseMatrix, sizeof matrix);
    cairo_matrix_translate(&matrix, m_state.origin.x, m_state.origin.y);
    cairo_set_matrix(m_cr, &matrix);
}

void GTPainter::Save() {
    cairo_save(m_cr);
    m_saved.push_back(m_state);
}

void GTPainter::Restore() {
    // A Restore without a matching Save is ignored, which keeps Cairo's save stack and m_saved the
    // same depth.
    if (m_saved.empty()) return;
    cairo_restore(m_cr);
    m_state = m_saved.back();
    m_saved.pop_back();
}

void GTPainter::SetOrigin(int x, int y) {
    m_state.origin = GTPoint { x, y };
    ApplyOrigin();
}

void GTPainter::SetClipRect(const GTRect& rect) {
    // Resetting the clip also drops the target's own clip, which is rebuilt from m_baseClip under
    // the base matrix.
    cairo_reset_clip(m_cr);
    cairo_matrix_t matrix;
    std::memcpy(&matrix, m_baseMatrix, sizeof matrix);
    cairo_set_matrix(m_cr, &matrix);
    if (!m_baseClipAll) {
        for (const GTRect& r : m_baseClip) cairo_rectangle(m_cr, r.left, r.top, r.Width(), r.Height());
        cairo_clip(m_cr);
    }
    // The rectangle is in target coordinates because the origin is applied only afterwards. A
    // negative size becomes an empty clip.
    cairo_rectangle(m_cr, rect.left, rect.top, std::max(rect.Width(), 0), std::max(rect.Height(), 0));
    cairo_clip(m_cr);
    ApplyOrigin();
    m_state.clip = rect;
    m_state.clipIsRect = true;
}

void GTPainter::IntersectClipRect(const GTRect& rect) {
    // Unlike SetClipRect, this rectangle is relative to the origin, and the tracked clip is
    // shifted to match.
    cairo_rectangle(m_cr, rect.left, rect.top, std::max(rect.Width(), 0), std::max(rect.Height(), 0));
    cairo_clip(m_cr);
    m_state.clip = m_state.clip.Intersect(rect.Offset(m_state.origin.x, m_state.origin.y));
}

void GTPainter::IntersectClipRoundRect(const GTRect& rect, int ellipseWidth, int ellipseHeight) {
    if (rect.IsEmpty()) {
        cairo_rectangle(m_cr, rect.left, rect.top, 0, 0);
    } else {
        // Ellipse sizes are halved into radii: 3 × 3 gives corners of radius 1.5.
        RoundRectPath(m_cr, rect.left, rect.top, rect.Width(), rect.Height(), ellipseWidth / 2.0, ellipseHeight / 2.0);
    }
    cairo_clip(m_cr);
    m_state.clip = m_state.clip.Intersect(rect.Offset(m_state.origin.x, m_state.origin.y));
    // A rounded clip is tracked by its bounding box only, so CoversBuffer and CopyIntoBuffer no
    // longer take their fast paths.
    m_state.clipIsRect = false;
}

GTRect GTPainter::ClipBox() const {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The extents are in current user coordinates, so the box is relative to the origin, rounded
    // outward to whole pixels.
    cairo_clip_extents(m_cr, &x1, &y1, &x2, &y2);
    return GTRect { static_cast<int>(std::floor(x1)), static_cast<int>(std::floor(y1)), static_cast<int>(std::ceil(x2)),
                    static_cast<int>(std::ceil(y2)) };
}

bool GTPainter::RectVisible(const GTRect& rect) const { return !rect.IsEmpty() && ClipBox().Intersects(rect); }

// The pixel's centre is tested, so a pixel counts as visible when its middle lies inside the clip.
bool GTPainter::PtVisible(int x, int y) const { return cairo_in_clip(m_cr, x + 0.5, y + 0.5); }

// ---------------------------------------------------------------------------------------------
// Shapes.

void GTPainter::FillRect(const GTRect& rect, GTColor color) {
    if (rect.IsEmpty()) return;
    // An opaque fill over the whole buffer leaves nothing of it to clear.
    if (m_stale && CoversBuffer(rect))
        m_stale = false;
    else
        ClearStaleBuffer();
    // Rows still held must be written before drawing over them, because writing them later would
    // overwrite the new pixels.
    WriteHeldRows(rect);
    SetColor(m_cr, color);
    cairo_rectangle(m_cr, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_fill(m_cr);
}

void GTPainter::ClearRect(const GTRect& rect) {
    if (rect.IsEmpty()) return;
    ClearStaleBuffer();
    WriteHeldRows(rect);
    cairo_save(m_cr);
    // The clear operator makes the pixels transparent in a layered buffer and black in an opaque
    // one.
    cairo_set_operator(m_cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(m_cr, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void GTPainter::FrameRect(const GTRect& rect, GTColor color) {
    if (rect.IsEmpty()) return;
    ClearStaleBuffer();
    WriteHeldRows(rect);
    SetColor(m_cr, color);
    const int w = rect.Width(), h = rect.Height();
    cairo_rectangle(m_cr, rect.left, rect.top, w, 1);
    // A 1-row rectangle gets only its top row, and a 2-row one its top and bottom rows. Side
    // columns appear only when there are rows between them, and the right column only when it
    // differs from the left.
    if (h > 1) cairo_rectangle(m_cr, rect.left, rect.bottom - 1, w, 1);
    if (h > 2) {
        cairo_rectangle(m_cr, rect.left, rect.top + 1, 1, h - 2);
        if (w > 1) cairo_rectangle(m_cr, rect.right - 1, rect.top + 1, 1, h - 2);
    }
    cairo_fill(m_cr);
}

void GTPainter::DrawLine(int x1, int y1, int x2, int y2, GTColor color) {
    ClearStaleBuffer();
    // The area written covers both end points inclusively.
    WriteHeldRows(GTRect { std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1 });
    SetColor(m_cr, color);
    if (y1 == y2) {
        // A line from a point to itself draws nothing.
        if (x1 == x2) return;
        // The start point is drawn and the end point is not: from 5 to 2 lights x = 3, 4 and 5.
        int from = x1 < x2 ? x1 : x2 + 1, to = x1 < x2 ? x2 : x1 + 1;
        cairo_rectangle(m_cr, from, y1, to - from, 1);
        cairo_fill(m_cr);
    } else if (x1 == x2) {
        int from = y1 < y2 ? y1 : y2 + 1, to = y1 < y2 ? y2 : y1 + 1;
        cairo_rectangle(m_cr, x1, from, 1, to - from);
        cairo_fill(m_cr);
    } else {
        cairo_save(m_cr);
        cairo_set_line_width(m_cr, 1.0);
        // Half-pixel offsets put the 1-wide stroke on pixel centres, so it does not blur across
        // two pixels.
        cairo_move_to(m_cr, x1 + 0.5, y1 + 0.5);
        cairo_line_to(m_cr, x2 + 0.5, y2 + 0.5);
        cairo_stroke(m_cr);
        cairo_restore(m_cr);
    }
}

void GTPainter::DrawRoundRect(const GTRect& rect, int ellipseWidth, int ellipseHeight, GTColor color) {
    if (rect.IsEmpty()) return;
    ClearStaleBuffer();
    WriteHeldRows(rect);
    cairo_save(m_cr);
    SetColor(m_cr, color);
    cairo_set_line_width(m_cr, 1.0);
    // The outline is inset by half a pixel and shrunk by one, so the 1-wide stroke lies on the
    // rectangle's outer pixels.
    RoundRectPath(m_cr, rect.left + 0.5, rect.top + 0.5, rect.Width() - 1, rect.Height() - 1, ellipseWidth / 2.0,
                  ellipseHeight / 2.0);
    cairo_stroke(m_cr);
    cairo_restore(m_cr);
}

void GTPainter::FillGradient(const GTRect& rect, GTColor top, GTColor bottom) {
    if (rect.IsEmpty()) return;
    ClearStaleBuffer();
    WriteHeldRows(rect);
    // On a single row the two stops would coincide, so the row is filled with the top colour.
    if (rect.Height() == 1) {
        FillRect(rect, top);
        return;
    }
    // Stops on the centres of the first and last rows, so those rows carry the two colours.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, rect.top + 0.5, 0, rect.bottom - 0.5);
    cairo_pattern_add_color_stop_rgb(gradient, 0, GTRed(top) / 255.0, GTGreen(top) / 255.0, GTBlue(top) / 255.0);
    cairo_pattern_add_color_stop_rgb(gradient, 1, GTRed(bottom) / 255.0, GTGreen(bottom) / 255.0,
                                     GTBlue(bottom) / 255.0);
    cairo_set_source(m_cr, gradient);
    cairo_rectangle(m_cr, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_fill(m_cr);
    cairo_pattern_destroy(gradient);
}

void GTPainter::DrawSurface(cairo_surface_t* surface, const GTRect& source, const GTRect& dest) {
    if (!surface || source.IsEmpty() || dest.IsEmpty()) return;
    ClearStaleBuffer();
    WriteHeldRows(dest);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_matrix_t matrix;
    // The matrix maps the destination to the source. With a source 10 wide drawn 20 wide,
    // destination x = dest.left + 4 reads source x = source.left + 2.
    cairo_matrix_init_translate(&matrix, source.left, source.top);
    cairo_matrix_scale(&matrix, static_cast<double>(source.Width()) / dest.Width(),
                       static_cast<double>(source.Height()) / dest.Height());
    cairo_matrix_translate(&matrix, -dest.left, -dest.top);
    cairo_pattern_set_matrix(pattern, &matrix);
    // Nearest-pixel sampling keeps skin pixels sharp when stretched and gives the pixels
    // CopyIntoBuffer computes by hand.
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_set_source(m_cr, pattern);
    cairo_rectangle(m_cr, dest.left, dest.top, dest.Width(), dest.Height());
    cairo_fill(m_cr);
    cairo_pattern_destroy(pattern);
}

void GTPainter::DrawImage(const GTImage& image, const GTRect& source, const GTRect& dest) {
    DrawImagePart(image, source, dest, false);
}

void GTPainter::DrawImagePart(const GTImage& image, const GTRect& source, const GTRect& dest, bool replace) {
    if (source.IsEmpty() || dest.IsEmpty()) return;
    ClearStaleBuffer();
    const cairo_operator_t blend = cairo_get_operator(m_cr);
    // Under any other operator the shortcuts, which assume blending, could change the result, so
    // the plain pattern path is used.
    if (blend != CAIRO_OPERATOR_OVER) {
        DrawSurface(image.Surface(), source, dest);
        return;
    }
    // Shortcuts that give the very pixels a nearest-pixel stretch gives, for less work: skin
    // backgrounds are mostly flat colours and bands that only stretch along one direction.
    const GTImage::Shortcuts& fast = image.ShortcutsFor(source.left, source.top, source.Width(), source.Height());
    // An opaque source replaces what is under it: the same result as blending, only cheaper, and
    // cheaper still written straight into the buffer.
    const bool opaque =
        replace || fast.uniformOpaque || image.IsOpaque(source.left, source.top, source.Width(), source.Height());
    // CopyIntoBuffer returns false when its conditions do not hold, and the image is then drawn
    // through Cairo below.
    if (opaque && CopyIntoBuffer(image, source, dest)) return;
    WriteHeldRows(dest);
    if (fast.uniformOpaque) {
        // The uniform colour is unpacked as 0xRRGGBB.
        cairo_set_source_rgb(m_cr, ((fast.color >> 16) & 0xFF) / 255.0, ((fast.color >> 8) & 0xFF) / 255.0,
                             (fast.color & 0xFF) / 255.0);
        cairo_rectangle(m_cr, dest.left, dest.top, dest.Width(), dest.Height());
        cairo_fill(m_cr);
        return;
    }
    // The source operator copies the opaque pixels without blending. The caller's operator is put
    // back at the end.
    if (opaque) cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
    // A sheet at a higher scale is drawn through the pattern, which maps its pixels one to one
    // onto a window painted at that scale: its stretches are not kept at logical size.
    const bool logical = image.Scale() == 1;
    const bool stretched = dest.Width() != source.Width() || dest.Height() != source.Height();
    cairo_surface_t* cached = nullptr;
    if (!logical) {
        DrawSurface(image.Surface(), source, dest);
    } else if (fast.firstRow && dest.Width() == source.Width()) {
        cairo_set_source_surface(m_cr, fast.firstRow, dest.left, dest.top);
        cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_REPEAT);
        cairo_rectangle(m_cr, dest.left, dest.top, dest.Width(), dest.Height());
        cairo_fill(m_cr);
    } else if (stretched && static_cast<long long>(dest.Width()) * dest.Height() >= MIN_CACHED_STRETCH &&
               (cached = image.Stretched(source.left, source.top, source.Width(), source.Height(), dest.Width(),
                                         dest.Height()))) {
        cairo_set_source_surface(m_cr, cached, dest.left, dest.top);
        cairo_rectangle(m_cr, dest.left, dest.top, dest.Width(), dest.Height());
        cairo_fill(m_cr);
    } else {
        DrawSurface(image.Surface(), source, dest);
    }
    if (opaque) cairo_set_operator(m_cr, blend);
}

// ---------------------------------------------------------------------------------------------
// Skin pictures.

bool GTPainter::DrawSlice(const GTSlice* slice, int x, int y, int width, int height) {
    // Returns false only for a missing slice or image. The slice is stretched to the given size.
    if (!slice || !slice->image) return false;
    DrawImage(*slice->image, SliceSource(*slice), GTRect::FromSize(x, y, width, height));
    return true;
}

bool GTPainter::DrawSliceRect(const GTSlice* slice, const GTRect& rect) {
    return DrawSlice(slice, rect.left, rect.top, rect.Width(), rect.Height());
}

bool GTPainter::DrawNineGrid(const GTSlice* slice, const GTRect& rect, int left, int top, int right, int bottom) {
    if (!slice || !slice->image) return false;
    auto& storage = PainterCutStorage();
    NineGrid grid;
    const GTMargins margins { left, top, right, bottom };
    for (int part = 0; part < NineGrid::PartCount; ++part) {
        // The slice is cut by the four margins into nine parts, each a slice of the same sheet.
        GTRect r = NineGridPartRect(part, slice->x, slice->y, slice->width, slice->height, margins);
        storage[part] = GTSlice(slice->name, r.left, r.top, r.Width(), r.Height(), slice->image);
        grid.parts[part] = &storage[part];
    }
    // Full draws the centre part too, unlike Frame.
    grid.mode = NineGrid::Full;
    DrawGrid(grid, rect);
    return true;
}

void GTPainter::DrawGrid(const NineGrid& grid, const GTRect& d) {
    const GTSlice* const* p = grid.parts;
    std::array<PlacedPart, NineGrid::PartCount> placed;
    int count = 0;
    // span places a part stretched over a given rectangle and natural places it at its own size.
    // Absent parts are skipped, so count may end below nine.
    auto span = [&](const GTSlice* s, int left, int top, int right, int bottom) {
        if (s) placed[count++] = PlacedPart { s, GTRect { left, top, right, bottom } };
    };
    auto natural = [&](const GTSlice* s, int x, int y) {
        if (s) placed[count++] = PlacedPart { s, GTRect::FromSize(x, y, s->width, s->height) };
    };
    const GTSlice *tl = p[NineGrid::TopLeft], *t = p[NineGrid::Top], *tr = p[NineGrid::TopRight];
    const GTSlice *l = p[NineGrid::Left], *c = p[NineGrid::Centre], *r = p[NineGrid::Right];
    const GTSlice *bl = p[NineGrid::BottomLeft], *b = p[NineGrid::Bottom], *br = p[NineGrid::BottomRight];

    switch (grid.mode) {
        case NineGrid::Full:
        case NineGrid::Frame:
            natural(tl, d.left, d.top);
            // Edges stretch between their two corners and are placed only when both corners exist.
            // An absent edge still lets the corners bound the gap.
            if (tl && tr) span(t, d.left + tl->width, d.top, d.right - tr->width, d.top + (t ? t->height : 0));
            if (tr) natural(tr, d.right - tr->width, d.top);
            if (tl && bl) span(l, d.left, d.top + tl->height, d.left + (l ? l->width : 0), d.bottom - bl->height);
            if (grid.mode == NineGrid::Full && tl && br)
                span(c, d.left + tl->width, d.top + tl->height, d.right - br->width, d.bottom - br->height);
            if (tr && br) span(r, d.right - (r ? r->width : 0), d.top + tr->height, d.right, d.bottom - br->height);
            if (bl) natural(bl, d.left, d.bottom - bl->height);
            if (bl && br) span(b, d.left + bl->width, d.bottom - (b ? b->height : 0), d.right - br->width, d.bottom);
            if (br) natural(br, d.right - br->width, d.bottom - br->height);
            break;
        case NineGrid::Horizontal:
            if (l) span(l, d.left, d.top, d.left + l->width, d.bottom);
            // The centre stretches between the left and right ends, which keep their own widths.
            if (l && r) span(c, d.left + l->width, d.top, d.right - r->width, d.bottom);
            if (r) span(r, d.right - r->width, d.top, d.right, d.bottom);
            break;
        case NineGrid::Vertical:
            if (t) span(t, d.left, d.top, d.right, d.top + t->height);
            if (t && b) span(c, d.left, d.top + t->height, d.right, d.bottom - b->height);
            if (b) span(b, d.left, d.bottom - b->height, d.right, d.bottom);
            break;
        default: break;
    }
    // A grid whose parts tile the whole of a stale buffer replaces every pixel of it, so the
    // buffer needs no clearing: each part is copied as it is, which is what blending it over the
    // cleared buffer would give.
    if (!(m_stale && CoversBuffer(d) && TilesExactly(placed.data(), count, d))) {
        for (int i = 0; i < count; ++i) {
            const GTSlice& s = *placed[i].slice;
            if (s.image) DrawImagePart(*s.image, SliceSource(s), placed[i].dest, false);
        }
        return;
    }
    // The grid is about to replace every pixel, so the buffer is no longer stale and is never
    // cleared.
    m_stale = false;
    // The parts sharing their rows form a band across the grid. A band of parts whose rows are
    // all alike is one row repeated: its first row in the buffer is drawn and the rest follow it.
    auto draws = [&](int i) {
        const GTSlice& s = *placed[i].slice;
        return s.image && s.width > 0 && s.height > 0 && !placed[i].dest.IsEmpty();
    };
    std::array<bool, NineGrid::PartCount> drawn {};
    for (int i = 0; i < count; ++i) {
        if (drawn[i] || !draws(i)) continue;
        // A band is the set of parts sharing this part's top and bottom rows. In a full grid with
        // 4-pixel corners over rows 0–40, the bands are rows 0–4, 4–36 and 36–40.
        const GTRect rows = placed[i].dest;
        std::array<int, NineGrid::PartCount> band {};
        int parts = 0;
        GTRect extent;
        int width = 0;
        bool alike = true;
        for (int j = i; j < count; ++j) {
            const GTRect& dest = placed[j].dest;
            if (drawn[j] || !draws(j) || dest.top != rows.top || dest.bottom != rows.bottom) continue;
            band[parts++] = j;
            drawn[j] = true;
            extent = extent.Union(dest);
            width += dest.Width();
            const GTRect source = SliceSource(*placed[j].slice);
            // A band is alike only if each of its parts has all its source rows alike.
            alike =
                alike &&
                placed[j].slice->image->ShortcutsFor(source.left, source.top, source.Width(), source.Height()).firstRow;
        }
        // Only the band's rows inside the area are drawn, in origin coordinates.
        const GTRect shown = extent.Intersect(m_area.Offset(-m_state.origin.x, -m_state.origin.y));
        // Repeating needs alike rows, parts that leave no gap across the band (their widths add up
        // to the band's width), and at least two rows to repeat.
        const bool repeat = alike && width == extent.Width() && shown.Height() > 1;
        for (int k = 0; k < parts; ++k) {
            const PlacedPart& part = placed[band[k]];
            const GTRect& dest = part.dest;
            // A repeating band draws only its first shown row. Replace is set because these pixels
            // overwrite the stale buffer rather than blend over cleared ones.
            DrawImagePart(*part.slice->image, SliceSource(*part.slice),
                          repeat ? GTRect { dest.left, shown.top, dest.right, shown.top + 1 } : dest, true);
        }
        // The other rows of the band become held rows, or are copied at once when they cannot be
        // held.
        if (repeat) HoldRows(shown);
    }
}

bool GTPainter::CopyIntoBuffer(const GTImage& image, const GTRect& source, const GTRect& dest) {
    // A direct copy needs a buffer, a rectangular clip, a scale-1 sheet and a source inside the
    // sheet. In every other case the caller draws through Cairo.
    if (!m_buffered || !m_state.clipIsRect || image.Scale() != 1 || source.left < 0 || source.top < 0 ||
        source.right > image.Width() || source.bottom > image.Height())
        return false;
    double scale = 0;
    cairo_surface_get_device_scale(m_buffer, &scale, &scale);
    if (scale != 1) return false;
    const GTImage::Shortcuts& fast = image.ShortcutsFor(source.left, source.top, source.Width(), source.Height());
    // Each row is a copy of a row of the sheet, a fill, a copy of the one row all rows share, or a
    // copy of a row of the stretch kept for the next pass.
    const bool unscaled = source.Width() == dest.Width();
    cairo_surface_t* kept = nullptr;
    // A stretch with no shortcut must come from the stretch cache. Small stretches, or a failed
    // cache, are left to Cairo.
    if (!unscaled && !fast.columnsAlike && !fast.firstRow) {
        if (static_cast<long long>(dest.Width()) * dest.Height() < MIN_CACHED_STRETCH) return false;
        kept = image.Stretched(source.left, source.top, source.Width(), source.Height(), dest.Width(), dest.Height());
        if (!kept) return false;
    }
    // The destination in buffer pixels, before clipping.
    const GTRect at = dest.Offset(m_state.origin.x - m_area.left, m_state.origin.y - m_area.top);
    const GTRect shown = at.Intersect(m_state.clip.Offset(-m_area.left, -m_area.top))
                             .Intersect(GTRect { 0, 0, m_area.Width(), m_area.Height() });
    // A fully clipped draw counts as done, so the caller draws nothing.
    if (shown.IsEmpty()) return true;
    // Held rows under the copy are written first, except for the columns the copy is about to
    // overwrite.
    WriteHeldRowRange(shown.top, shown.bottom, shown.left, shown.right);
    cairo_surface_flush(m_buffer);
    auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(m_buffer));
    const std::size_t stride = cairo_image_surface_get_stride(m_buffer) / 4;
    const int count = shown.Width();
    const std::size_t bytes = static_cast<std::size_t>(count) * 4;
    const std::uint32_t* built = nullptr;  // the row all rows share, once written
    for (int y = shown.top; y < shown.bottom; ++y) {
        std::uint32_t* out = pixels + y * stride + shown.left;
        if (kept) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                cairo_image_surface_get_data(kept) + (y - at.top) * cairo_image_surface_get_stride(kept));
            std::memcpy(out, row + (shown.left - at.left), bytes);
            continue;
        }
        // The nearest source row for this destination row, the same one the nearest-pixel pattern
        // would pick.
        const int row = source.top + GTImage::NearestPixel(y - at.top, source.Height(), at.Height());
        const std::uint32_t* in = image.Pixels() + static_cast<std::size_t>(row) * image.Width() + source.left;
        if (fast.columnsAlike) {
            // A source whose columns are alike gives each row a single colour, which is filled.
            FillPixels(out, count, in[0]);
        } else if (unscaled) {
            std::memcpy(out, in + (shown.left - at.left), bytes);
        } else if (built) {
            std::memcpy(out, built, bytes);
        } else {
            for (int x = 0; x < count; ++x)
                out[x] = in[GTImage::NearestPixel(shown.left - at.left + x, source.Width(), at.Width())];
            built = out;
        }
    }
    cairo_surface_mark_dirty(m_buffer);
    return true;
}

void GTPainter::HoldRows(const GTRect& rect) {
    double scale = 1;
    cairo_surface_get_device_scale(m_buffer, &scale, &scale);
    const GTRect inBuffer = rect.Offset(m_state.origin.x - m_area.left, m_state.origin.y - m_area.top);
    // Rows are held only when nothing is held yet, the buffer is at scale 1 and the band spans the
    // full width inside the buffer. Otherwise the rows are copied at once.
    if (m_heldRow || scale != 1 || inBuffer.left > 0 || inBuffer.right < m_area.Width() || inBuffer.top < 0 ||
        inBuffer.bottom > m_area.Height()) {
        RepeatFirstRow(rect);
        return;
    }
    const int width = m_area.Width();
    cairo_surface_flush(m_buffer);
    // The band's first row, already drawn, is kept in a one-row surface of the buffer's format.
    m_heldRow = cairo_image_surface_create(cairo_image_surface_get_format(m_buffer), width, 1);
    std::memcpy(cairo_image_surface_get_data(m_heldRow),
                cairo_image_surface_get_data(m_buffer) +
                    static_cast<std::size_t>(inBuffer.top) * cairo_image_surface_get_stride(m_buffer),
                static_cast<std::size_t>(width) * 4);
    cairo_surface_mark_dirty(m_heldRow);
    m_held.assign(m_area.Height(), 0);
    // The rows after the first are held. For band rows 4–36 the held rows are 5–35, 31 of them.
    std::fill(m_held.begin() + inBuffer.top + 1, m_held.begin() + inBuffer.bottom, 1);
    m_heldCount = inBuffer.Height() - 1;
}

void GTPainter::WriteHeldRows(const GTRect& rect) const {
    if (m_heldCount == 0 || rect.IsEmpty()) return;
    // The rectangle is relative to the origin and is converted to buffer rows here.
    WriteHeldRowRange(rect.top + m_state.origin.y - m_area.top, rect.bottom + m_state.origin.y - m_area.top);
}

void GTPainter::WriteHeldRows() const {
    if (m_heldCount) WriteHeldRowRange(0, static_cast<int>(m_held.size()));
}

void GTPainter::WriteHeldRowsUnderText(const GTRect& rect, unsigned format) const {
    // Text stays near its rectangle unless GT_DT_NOCLIP: the text engine clips it once its ink
    // box leaves the rectangle, and a glyph may show a pixel beyond that box (Cairo puts glyphs on
    // whole pixels), so two rows more on each side are written.
    constexpr int SPARE = 2;
    // With GT_DT_NOCLIP the text may reach anywhere, so every held row is written.
    if (format & GT_DT_NOCLIP)
        WriteHeldRows();
    else
        WriteHeldRows(GTRect { rect.left - SPARE, rect.top - SPARE, rect.right + SPARE, rect.bottom + SPARE });
}

// Columns skipLeft up to skipRight are left out because the caller is about to overwrite them.
// Clamping keeps the two copies inside the row, and a row once written is held no more.
void GTPainter::WriteHeldRowRange(int top, int bottom, int skipLeft, int skipRight) const {
    top = std::max(top, 0);
    bottom = std::min(bottom, static_cast<int>(m_held.size()));
    if (m_heldCount == 0 || top >= bottom) return;
    cairo_surface_flush(m_buffer);
    auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(m_buffer));
    const std::size_t stride = cairo_image_surface_get_stride(m_buffer) / 4;
    const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(m_heldRow));
    const int width = cairo_image_surface_get_width(m_heldRow);
    skipLeft = std::clamp(skipLeft, 0, width);
    skipRight = std::clamp(skipRight, skipLeft, width);
    for (int y = top; y < bottom; ++y) {
        // Rows that are not held, or were written already, are left alone.
        if (!m_held[y]) continue;
        std::uint32_t* out = pixels + y * stride;
        std::memcpy(out, row, static_cast<std::size_t>(skipLeft) * 4);
        std::memcpy(out + skipRight, row + skipRight, static_cast<std::size_t>(width - skipRight) * 4);
        m_held[y] = 0;
        --m_heldCount;
    }
    cairo_surface_mark_dirty(m_buffer);
}

void GTPainter::RepeatFirstRow(const GTRect& rect) {
    double scale = 1;
    cairo_surface_get_device_scale(m_buffer, &scale, &scale);
    const int s = static_cast<int>(scale);
    const GTRect inBuffer = rect.Offset(m_state.origin.x - m_area.left, m_state.origin.y - m_area.top)
                                .Intersect(GTRect { 0, 0, m_area.Width(), m_area.Height() });
    if (inBuffer.IsEmpty()) return;
    // The rectangle is turned into device pixels: at scale 2, rows 4–6 become device rows 8–12.
    const GTRect device { inBuffer.left * s, inBuffer.top * s, inBuffer.right * s, inBuffer.bottom * s };
    cairo_surface_flush(m_buffer);
    unsigned char* data = cairo_image_surface_get_data(m_buffer);
    const std::size_t stride = cairo_image_surface_get_stride(m_buffer);
    const std::size_t bytes = static_cast<std::size_t>(device.Width()) * 4;
    const unsigned char* first = data + device.top * stride + device.left * 4;
    // The first device row is copied into every row below it in the rectangle.
    for (int y = device.top + 1; y < device.bottom; ++y) std::memcpy(data + y * stride + device.left * 4, first, bytes);
    cairo_surface_mark_dirty(m_buffer);
}

// ---------------------------------------------------------------------------------------------
// Text.

std::string GTPainter::ResolveFontFamily(const std::string& face) { return GTFaceTable::ResolveFamily(face); }

void GTPainter::SetFont(const GTFont& font) { m_state.font = font; }

void GTPainter::SetTextColor(GTColor color) { m_state.textColor = color; }

int GTPainter::LineHeight(const GTFont& font) { return GTFaceTable::CellHeight(font); }

GTSize GTPainter::MeasureText(const GTFont& font, std::string_view text) {
    return GTTextEngine::MeasureText(font, text);
}

GTSize GTPainter::MeasureText(std::string_view text) const { return MeasureText(m_state.font, text); }

int GTPainter::DrawText(std::string_view text, GTRect& rect, unsigned format) {
    // GT_DT_CALCRECT only measures, changing no pixels, so nothing needs clearing or writing.
    if (!(format & GT_DT_CALCRECT)) {
        ClearStaleBuffer();
        WriteHeldRowsUnderText(rect, format);
    }
    return GTTextEngine::DrawText(m_cr, m_state.font, text, rect, format, m_state.textColor);
}

int GTPainter::DrawText(std::string_view text, const GTRect& rect, unsigned format) {
    ClearStaleBuffer();
    WriteHeldRowsUnderText(rect, format);
    // The caller's rectangle stays untouched, and CALCRECT is stripped so this overload always
    // draws.
    GTRect copy = rect;
    return GTTextEngine::DrawText(m_cr, m_state.font, text, copy, format & ~GT_DT_CALCRECT, m_state.textColor);
}

void GTPainter::TextOut(int x, int y, std::string_view text) {
    ClearStaleBuffer();
    WriteHeldRows();
    GTTextEngine::TextOut(m_cr, m_state.font, x, y, text, m_state.textColor);
}

void GTPainter::DrawShadowText(std::string_view text, const GTRect& rect, unsigned format, GTColor color,
                               GTColor shadow, int dx, int dy) {
    ClearStaleBuffer();
    WriteHeldRowsUnderText(rect, format);
    // The shadow lands dx, dy away, so the rows under both positions are written.
    WriteHeldRowsUnderText(rect.Offset(dx, dy), format);
    GTRect moved = rect.Offset(dx, dy);
    // The shadow is drawn first, so the text covers it.
    GTTextEngine::DrawText(m_cr, m_state.font, text, moved, format & ~GT_DT_CALCRECT, shadow);
    GTRect place = rect;
    GTTextEngine::DrawText(m_cr, m_state.font, text, place, format & ~GT_DT_CALCRECT, color);
}
