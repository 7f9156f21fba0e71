#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gt/GTTypes.h"
#include "gt/GTWindow.h"

class GTImage;

// A child window that shows a picture: a still one (PNG, JPEG or a GIF of one frame), or an
// animated GIF whose frames it plays in a loop. The picture is drawn into a memory picture of its
// size, which painting copies to the window.
//
// The animation runs on the window's timer, on the user-interface thread: each tick disposes of
// the frame on show, draws the next one into the memory picture and sets the timer to that frame's
// delay. Drawing and painting therefore never meet, and Stop ends the animation at once.
//
// Without a desktop window (tests, the gallery's picture) the same entry points work: Draw shows
// the first frame and OnTimer steps the animation.
class CPictureEx : public GTWindow {
public:
    // The memory picture starts in the desktop's window colour; cleared areas take the button-face
    // colour.
    static constexpr GTColor FILL_COLOR = GTRgb(255, 255, 255);
    static constexpr GTColor BACKGROUND_COLOR = GTRgb(240, 240, 240);
    // Largest side of a still picture; GIF files are bounded by GifWalker.h.
    static constexpr int MAX_SIDE = 2048;
    // Largest picture file a resource may be.
    static constexpr std::size_t MAX_RESOURCE_BYTES = 8u * 1024u * 1024u;

    struct Frame {
        std::unique_ptr<GTImage> picture;
        int width { 0 };
        int height { 0 };
        int left { 0 };
        int top { 0 };
        // Hundredths of a second; -1 when the frame has no graphic control extension.
        int delay { -1 };
        int disposal { 0 };
    };

    CPictureEx();
    ~CPictureEx() override;

    // Loads the program's picture of that resource id (PictureResources.h). False when it is
    // missing or cannot be read.
    bool Load(int resourceId);
    // Loads a picture held in memory (the data is copied as far as needed). Any picture loaded
    // before is dropped, its animation stopped.
    bool Load(const std::uint8_t* data, std::size_t size);
    // Starts the animation of an animated GIF (a running one goes on), or draws the still picture
    // into the memory picture and repaints. False when nothing is loaded.
    bool Draw();
    // Ends the animation; the frame on show stays. Called when the window goes.
    void Stop();

    bool IsLoaded() const { return m_canvas != nullptr; }
    bool IsAnimatedGif() const { return m_animated; }
    bool IsPlaying() const { return m_playing; }
    GTSize PictureSize() const { return GTSize { m_width, m_height }; }
    const std::vector<Frame>& Frames() const { return m_frames; }
    // The frame on show, -1 before the first.
    int CurrentFrame() const { return m_current; }
    // How long the frame on show stays, in milliseconds (0 when none is).
    int CurrentDelay() const { return m_currentDelay; }
    // The memory picture; null before a picture is loaded.
    const GTImage* Canvas() const { return m_canvas.get(); }
    // Paints only this part of the picture (window coordinates); an empty rectangle paints all.
    void SetPaintRect(const GTRect& rect) { m_paintRect = rect; }

    // Overridden from GTWindow:
    void OnTimer(std::uint32_t id) override;
    void OnPaint(platform::WindowSurface& surface, const platform::WindowRect& area) override;
    void OnDestroy() override;

private:
    void Unload();
    bool LoadGif(const std::uint8_t* data, std::size_t size);
    bool LoadStill(const std::uint8_t* data, std::size_t size);
    // Makes the memory picture of the picture's size, filled, and sizes the window to it.
    void PrepareCanvas();
    // Disposes of the frame on show and draws the next one.
    void ShowNextFrame();
    void DrawOnCanvas(const GTImage& picture, int left, int top);
    void FillCanvas(const GTRect& rect, GTColor color);
    void Repaint(const GTRect& rect);

    int m_width { 0 };
    int m_height { 0 };
    bool m_animated { false };
    std::vector<Frame> m_frames;
    std::unique_ptr<GTImage> m_still;
    std::unique_ptr<GTImage> m_canvas;
    // What a frame with disposal 3 covered before it was drawn.
    std::unique_ptr<GTImage> m_saved;
    GTRect m_savedRect;
    int m_current { -1 };
    int m_currentDelay { 0 };
    bool m_playing { false };
    GTRect m_paintRect;
};
