#pragma once

// The gallery's sections. Each panel builds its controls into the gallery window through a
// GalleryPage, which keeps the widgets it makes alive and adds them to the window's tree in the
// order they are made: the order they paint in.

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gt/GTLabel.h"
#include "gt/GTPicture.h"
#include "gt/GTWindow.h"

namespace gallery {

constexpr GTColor TEXT = GTRgb(0x96, 0x96, 0x96);
constexpr GTColor HOT_TEXT = GTRgb(0xF6, 0xC2, 0x78);
constexpr const char* FACE = "微软雅黑";
// The menu section's top. The update progress dialogs and the top bar lie below it, past where
// the tray menu opens.
constexpr int MENU_PANEL_Y = 1204;

class GalleryPage {
public:
    explicit GalleryPage(GTWindow& window) : m_window(window) {}
    GalleryPage(const GalleryPage&) = delete;
    GalleryPage& operator=(const GalleryPage&) = delete;

    GTWindow& Window() { return m_window; }
    // Adds a widget the caller keeps to the window's tree.
    void Add(GTWidget& widget) { m_window.Root().AddChild(&widget); }

    template <typename T>
    T& Keep(std::unique_ptr<T> widget) {
        T& ref = *widget;
        m_owned.push_back(std::move(widget));
        return ref;
    }

    GTLabel& Text(int x, int y, int width, int height, const std::string& text, GTColor color, int size = 14,
                  int weight = 400, bool shadow = false);
    void Title(int x, int y, const std::string& text);
    // A frame behind a section.
    void Panel(int x, int y, int width, int height);
    GTPicture& Picture(int x, int y, const std::string& name);

    // A copy of a control that shows one state and does not react to the mouse.
    template <typename T>
    T& Still(int x, int y, const std::string& skinName, const std::string& caption = {}) {
        auto& control = Keep(std::make_unique<T>());
        control.SetGeometry(GTRect::FromSize(x, y, 0, 0));
        control.SetSkinName(skinName);
        control.SetCaption(caption);
        control.SetTextColor(TEXT);
        control.LoadSkin();
        control.Layout();
        control.SetWidgetEnabled(false);
        Add(control);
        return control;
    }

private:
    GTWindow& m_window;
    std::vector<std::unique_ptr<GTWidget>> m_owned;
};

// One section of the gallery. The window calls every panel's hooks in the panels' order.
class GalleryPanel {
public:
    virtual ~GalleryPanel() = default;

    virtual void Build(GalleryPage& page) = 0;
    // After a paint: controls shown hovered learn where their text lies from a first paint.
    virtual void ShowHover() {}
    // The live progress bar's step.
    virtual void Tick() {}
    // A command chosen in a gallery menu.
    virtual void OnMenuCommand(std::uint16_t id) {}
    // The real window is on the screen: open what needs windows of its own.
    virtual void OpenLive() {}
    // The picture drawn without a display: open the same without windows.
    virtual void PrepareForPicture() {}
    // Draws what real windows would show over the gallery, in gallery coordinates.
    virtual void DrawOver(cairo_t* cr) {}
};

std::unique_ptr<GalleryPanel> MakeButtonsPanel();
std::unique_ptr<GalleryPanel> MakeTogglesPanel();
std::unique_ptr<GalleryPanel> MakeTextsPanel();
std::unique_ptr<GalleryPanel> MakePicturesPanel();
std::unique_ptr<GalleryPanel> MakeLivePanel();
std::unique_ptr<GalleryPanel> MakeRichTextPanel();
std::unique_ptr<GalleryPanel> MakeDialogsPanel();
std::unique_ptr<GalleryPanel> MakeMenuPanel();
std::unique_ptr<GalleryPanel> MakeProgressPanel();
std::unique_ptr<GalleryPanel> MakeTopBarPanel();

}  // namespace gallery
