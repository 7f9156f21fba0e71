/*
 * Loads a still picture or a GIF into memory images and shows them through a canvas that painting
 * copies to the window. Load picks LoadGif or LoadStill, then PrepareCanvas makes the canvas; Draw
 * either draws the still once or starts the frame loop. Each timer tick runs ShowNextFrame, which
 * undoes the frame on show by its disposal and draws the next one. m_current, m_saved and
 * m_savedRect carry that state from tick to tick.
 */
#include "game/CPictureEx.h"

#include <cairo.h>

#include <cstring>
#include <filesystem>
#include <span>

#include "base/FileUtils.h"
#include "game/GameMessages.h"
#include "game/GifWalker.h"
#include "game/PictureResources.h"
#include "gt/GTImage.h"
#include "gt/GTPainter.h"
#include "platform/NativePath.h"
#include "platform/PictureLoader.h"

namespace {

// Null when the loader fails; otherwise the loader's pixels are copied into a new image of its
// size, and MarkDirty follows that direct write.
std::unique_ptr<GTImage> Decode(const std::uint8_t* data, std::size_t size, int maxSide) {
    platform::LoadedPicture loaded;
    if (!platform::LoadPicture(data, size, maxSide, loaded)) return nullptr;
    auto image = std::make_unique<GTImage>(loaded.width, loaded.height);
    std::memcpy(image->Pixels(), loaded.pixels.data(), loaded.pixels.size() * sizeof(std::uint32_t));
    image->MarkDirty();
    return image;
}

void SetColor(cairo_t* cr, GTColor color) {
    // Channels of 0 to 255 become cairo's 0 to 1, so 240 gives about 0.941.
    cairo_set_source_rgb(cr, GTRed(color) / 255.0, GTGreen(color) / 255.0, GTBlue(color) / 255.0);
}

}  // namespace

CPictureEx::CPictureEx() = default;

CPictureEx::~CPictureEx() { Stop(); }

bool CPictureEx::Load(int resourceId) {
    const std::string path = PictureResourcePath(resourceId);
    if (path.empty()) return false;
    // The file is the skin's; a file far larger than any picture it should hold is not read.
    std::error_code error;
    const auto bytes = std::filesystem::file_size(platform::NativePath(path), error);
    if (error || bytes > MAX_RESOURCE_BYTES) return false;
    const std::optional<std::string> data = ReadWholeFile(path);
    // Checked again on the bytes actually read, since the file may change after its size was
    // asked.
    if (!data || data->size() > MAX_RESOURCE_BYTES) return false;
    return Load(reinterpret_cast<const std::uint8_t*>(data->data()), data->size());
}

bool CPictureEx::Load(const std::uint8_t* data, std::size_t size) {
    // Unloading first stops a running animation, so a failed load leaves nothing of the old
    // picture.
    Unload();
    if (!data || size == 0) return false;
    const bool loaded = IsGif(std::span(data, size)) ? LoadGif(data, size) : LoadStill(data, size);
    if (!loaded) {
        // LoadGif may have set the size or kept some frames before failing; this clears them
        // again.
        Unload();
        return false;
    }
    PrepareCanvas();
    return true;
}

bool CPictureEx::LoadGif(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    GifLayout layout;
    if (WalkGif(bytes, layout) != GifWalkStatus::Ok) return false;
    // The size is the GIF's own screen, not a frame's; frames are placed inside it by their
    // offsets.
    m_width = layout.width;
    m_height = layout.height;
    if (layout.frames.size() == 1) {
        m_still = Decode(data, size, GIF_MAX_SIDE);
        return m_still != nullptr;
    }
    for (std::size_t i = 0; i < layout.frames.size(); ++i) {
        const GifFrameBlocks& blocks = layout.frames[i];
        // Each frame becomes a one-frame GIF so the loader can decode it alone; its size comes
        // from the decoded picture, its place, delay and disposal from the walked blocks.
        const std::vector<std::uint8_t> single = StandaloneFrameGif(bytes, layout, i);
        std::unique_ptr<GTImage> picture = Decode(single.data(), single.size(), GIF_MAX_SIDE);
        // A frame the loader cannot read is left out; the others still play.
        if (!picture) continue;
        Frame frame;
        frame.width = picture->Width();
        frame.height = picture->Height();
        frame.picture = std::move(picture);
        frame.left = blocks.left;
        frame.top = blocks.top;
        frame.delay = blocks.delay;
        frame.disposal = blocks.disposal;
        m_frames.push_back(std::move(frame));
    }
    // Set even when no frame was read; the false result then makes Load unload everything.
    m_animated = true;
    return !m_frames.empty();
}

bool CPictureEx::LoadStill(const std::uint8_t* data, std::size_t size) {
    m_still = Decode(data, size, MAX_SIDE);
    if (!m_still) return false;
    m_width = m_still->Width();
    m_height = m_still->Height();
    return true;
}

void CPictureEx::Unload() {
    Stop();
    m_frames.clear();
    m_still.reset();
    m_canvas.reset();
    m_saved.reset();
    m_savedRect = GTRect {};
    m_animated = false;
    m_width = m_height = 0;
    m_current = -1;
    m_currentDelay = 0;
}

void CPictureEx::PrepareCanvas() {
    m_canvas = std::make_unique<GTImage>(m_width, m_height);
    FillCanvas(GTRect::FromSize(0, 0, m_width, m_height), FILL_COLOR);
    if (IsWindow()) {
        // Sized to the picture where it stands.
        const GTRect r = GetWindowRect();
        MoveWindow(r.left, r.top, m_width, m_height);
    }
}

bool CPictureEx::Draw() {
    if (!m_canvas) return false;
    if (m_animated && m_frames.size() > 1) {
        // A second Draw while playing does not restart the loop.
        if (m_playing) return true;
        m_playing = true;
        // With m_current at -1, ShowNextFrame disposes of nothing and shows frame 0.
        m_current = -1;
        ShowNextFrame();
        return true;
    }
    if (m_still) {
        DrawOnCanvas(*m_still, 0, 0);
    } else if (!m_frames.empty()) {
        // Only one frame of an animation could be read: it stands still where it belongs.
        const Frame& frame = m_frames.front();
        DrawOnCanvas(*frame.picture, frame.left, frame.top);
    }
    Repaint(GTRect::FromSize(0, 0, m_width, m_height));
    return true;
}

void CPictureEx::Stop() {
    // Killing the timer stops the frames advancing, and the canvas keeps the last frame drawn.
    KillTimer(TIMER_PICTURE_FRAME);
    m_playing = false;
}

void CPictureEx::OnTimer(std::uint32_t id) {
    if (id == TIMER_PICTURE_FRAME && m_playing) ShowNextFrame();
}

void CPictureEx::ShowNextFrame() {
    GTRect changed;
    if (m_current >= 0) {
        const Frame& shown = m_frames[static_cast<std::size_t>(m_current)];
        const GTRect area = GTRect::FromSize(shown.left, shown.top, shown.width, shown.height);
        // Disposal 2 clears the shown frame's area to the background; disposal 3 puts back what
        // was saved before that frame was drawn, replacing pixels rather than blending.
        if (shown.disposal == 2) {
            FillCanvas(area, BACKGROUND_COLOR);
            changed = changed.Union(area);
        } else if (shown.disposal == 3 && m_saved) {
            cairo_t* cr = cairo_create(m_canvas->Surface());
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(cr, m_saved->Surface(), m_savedRect.left, m_savedRect.top);
            cairo_rectangle(cr, m_savedRect.left, m_savedRect.top, m_savedRect.Width(), m_savedRect.Height());
            cairo_fill(cr);
            cairo_destroy(cr);
            m_canvas->MarkDirty();
            changed = changed.Union(m_savedRect);
        }
    }
    int next = m_current + 1;
    // Past the last frame the loop wraps to 0 (with 5 frames, next 5 becomes 0), and the whole
    // canvas counts as changed.
    if (next >= static_cast<int>(m_frames.size())) {
        // A new round starts on a clear picture.
        next = 0;
        FillCanvas(GTRect::FromSize(0, 0, m_width, m_height), BACKGROUND_COLOR);
        changed = GTRect::FromSize(0, 0, m_width, m_height);
    }
    const Frame& frame = m_frames[static_cast<std::size_t>(next)];
    // Clipped to the canvas, so a frame placed partly outside saves and repaints only what shows.
    const GTRect area = GTRect::FromSize(frame.left, frame.top, frame.width, frame.height)
                            .Intersect(GTRect::FromSize(0, 0, m_width, m_height));
    // The earlier save was used above for the frame being replaced; only the next frame's own save
    // may remain.
    m_saved.reset();
    m_savedRect = GTRect {};
    if (frame.disposal == 3 && !area.IsEmpty()) {
        m_savedRect = area;
        m_saved = std::make_unique<GTImage>(area.Width(), area.Height());
        cairo_t* cr = cairo_create(m_saved->Surface());
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        // Offsetting by the area's corner puts canvas pixel (area.left, area.top) at the save's
        // origin; an area at (10, 20), 30 by 40, saves canvas columns 10 to 39 and rows 20 to 59.
        cairo_set_source_surface(cr, m_canvas->Surface(), -area.left, -area.top);
        cairo_paint(cr);
        cairo_destroy(cr);
        m_saved->MarkDirty();
    }
    // Drawn with cairo's default blending, so transparent pixels of the frame keep what lies
    // beneath.
    DrawOnCanvas(*frame.picture, frame.left, frame.top);
    changed = changed.Union(area);
    m_current = next;
    m_currentDelay = FrameDelayMilliseconds(frame.delay);
    Repaint(changed);
    // The timer is rearmed on each tick with the new frame's delay, so each frame holds its own
    // time.
    SetTimer(TIMER_PICTURE_FRAME, static_cast<std::uint32_t>(m_currentDelay));
}

void CPictureEx::DrawOnCanvas(const GTImage& picture, int left, int top) {
    cairo_t* cr = cairo_create(m_canvas->Surface());
    cairo_set_source_surface(cr, picture.Surface(), left, top);
    cairo_paint(cr);
    cairo_destroy(cr);
    m_canvas->MarkDirty();
}

void CPictureEx::FillCanvas(const GTRect& rect, GTColor color) {
    cairo_t* cr = cairo_create(m_canvas->Surface());
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    SetColor(cr, color);
    cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_fill(cr);
    cairo_destroy(cr);
    m_canvas->MarkDirty();
}

void CPictureEx::Repaint(const GTRect& rect) {
    if (!rect.IsEmpty()) RedrawArea(rect);
}

void CPictureEx::OnPaint(platform::WindowSurface& surface, const platform::WindowRect& area) {
    GTRect paint { area.left, area.top, area.right, area.bottom };
    if (!m_paintRect.IsEmpty()) paint = paint.Intersect(m_paintRect);
    if (paint.IsEmpty()) return;
    GTPainter painter(surface, paint);
    // What the picture does not cover shows the background colour.
    painter.FillRect(paint, BACKGROUND_COLOR);
    if (m_canvas) {
        // The canvas sits at the window's origin, so one rectangle names the same pixels on both
        // sides of the copy.
        const GTRect picture = paint.Intersect(GTRect::FromSize(0, 0, m_width, m_height));
        if (!picture.IsEmpty()) painter.DrawImage(*m_canvas, picture, picture);
    }
}

void CPictureEx::OnDestroy() {
    Stop();
    GTWindow::OnDestroy();
}
