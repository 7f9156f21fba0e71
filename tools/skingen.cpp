// skingen: draws the client's default skin and writes it into a directory.
//
//   skingen OUTDIR
//
// writes OUTDIR/index.schema, one image-set XML file per sheet, the PNG sheets (8-bit RGBA,
// straight alpha), the icons beside them and the loading animation (loading.gif); the build runs
// it into bin/skin/default/. This file is the skin's manifest: which picture goes on which sheet
// under which name, and which files lie beside the sheets. The pictures are drawn with Cairo and
// Pango by SkinWindows.cpp (window by window), SkinGlyphs.cpp (the small line drawings) and
// SkinIcons.cpp (icons and the loading spinner).
//
// The look: a dark card table. Window chrome is charcoal with a gold hairline where a bar meets
// the body, window bodies are deep green felt, accents are warm gold. Text in pictures uses the
// client's colours: #969696 for normal text, #F6C278 when hot, ivory for messages. The update
// dialog is an ivory playing card, because its texts (dark grey, near-black on gold) need a light
// ground. Chinese text uses Noto Sans CJK SC.
//
// Output is reproducible: no clock, no randomness, fixed packing order.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gt/GTSkinNames.h"
#include "tools/GifWriter.h"
#include "tools/IconWriter.h"
#include "tools/SkinDrawing.h"
#include "tools/SkinGlyphs.h"
#include "tools/SkinIcons.h"
#include "tools/SkinSheetWriter.h"
#include "tools/SkinWindows.h"

namespace {

namespace fs = std::filesystem;
using namespace skin_drawing;

const char* const STATE_SUFFIX[] = { skin::STATE_NORMAL, skin::STATE_HOT, skin::STATE_PUSHED, skin::STATE_DISABLE };

// ---------------------------------------------------------------------------------------------
// Pictures and sheets.

// Splits "set.name" at its first full stop.
std::pair<std::string, std::string> Split(const std::string& full) {
    std::size_t dot = full.find('.');
    return { full.substr(0, dot), full.substr(dot + 1) };
}

// A button in its four states.
void AddButton(SkinSheetWriter& sheet, const std::string& base, int w, int h,
               const std::function<void(cairo_t*, State)>& draw) {
    for (State s : { Normal, Hot, Pushed, Disabled }) {
        sheet.Add(base + STATE_SUFFIX[s], w, h, [&](cairo_t* cr) { draw(cr, s); });
    }
}

// ---------------------------------------------------------------------------------------------
// Icons.

bool WriteIcons(const fs::path& dir) {
    bool ok = true;
    for (int size : { 16, 32, 48, 128, 256 }) {
        cairo_surface_t* s = Render(size, size, [&](cairo_t* cr) { DrawAppIcon(cr, size); });
        ok &= WritePng(dir / (size == 256 ? std::string("app_icon.png") : "app_icon_" + std::to_string(size) + ".png"),
                       s);
        cairo_surface_destroy(s);
    }
    struct Task {
        const char* stem;
        Glyph glyph;
    };
    for (const Task& task : { Task { "kx", GlyphPlay }, Task { "switch", GlyphSwap } }) {
        std::vector<cairo_surface_t*> sizes;
        for (int size : { 16, 32, 48 })
            sizes.push_back(Render(size, size, [&](cairo_t* cr) { DrawTaskIcon(cr, size, task.glyph); }));
        ok &= WriteIco(dir / (std::string(task.stem) + ".ico"), sizes);
        ok &= WritePng(dir / (std::string(task.stem) + ".png"), sizes.back());
        for (auto* s : sizes) cairo_surface_destroy(s);
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------
// The loading animation.

// The animation as a GIF file: one full frame per step, 80 ms each, repeating for ever.
bool WriteLoadingAnimation(const fs::path& path) {
    constexpr int SIZE = 48, DOTS = 12, DELAY = 8;
    std::vector<std::vector<std::uint8_t>> frames;
    for (int step = 0; step < DOTS; ++step) {
        cairo_surface_t* s = Render(SIZE, SIZE, [&](cairo_t* cr) { DrawSpinner(cr, SIZE, step, DOTS); });
        frames.push_back(StraightRgba(s));
        cairo_surface_destroy(s);
    }
    const gif_writer::Quantized quantized = gif_writer::Quantize(frames);
    gif_writer::Picture picture;
    picture.width = picture.height = SIZE;
    picture.palette = quantized.palette;
    picture.loop = true;
    for (const std::vector<std::uint8_t>& indices : quantized.frames) {
        gif_writer::Frame frame;
        frame.width = frame.height = SIZE;
        frame.indices = indices;
        frame.delay = DELAY;
        frame.disposal = 1;
        frame.transparentIndex = quantized.transparentIndex;
        picture.frames.push_back(std::move(frame));
    }
    const std::vector<std::uint8_t> bytes = gif_writer::Encode(picture);
    return WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

// ---------------------------------------------------------------------------------------------
// The skin.

bool Generate(const fs::path& dir) {
    SkinSheetWriter frames("frames", 1024);
    frames.Add(skin::BNFRAME_BG, 600, 200, DrawLauncherBackground);
    frames.Add(skin::MAINFRAME_BKG, 600, 200, DrawMainFrame);
    // The pop-ups show the game window's picture with a shorter top edge.
    auto [popupSet, popupName] = Split(skin::POPUPFRAME_BKG);
    frames.Alias(popupSet, popupName);
    frames.Add(skin::FRAME_TOP_BKG, 600, 71, DrawTopBar);
    frames.Add(skin::LOGIN_BG_BKG, 371, 520, DrawLoginShell);
    frames.Add(skin::LOGIN_BG_TOPBKG, 364, 471, DrawLoginPanel);
    frames.Add(skin::CHATPANEL_CTRLFRAME, 12, 12, DrawControlFrame);
    // The nine-grids' insets: the bars, corners and rims that keep their size while the middle
    // stretches over the window (the drawings' comments name their bands).
    frames.SetInsets(skin::BNFRAME_BG, 240, 100, 240, 50);
    frames.SetInsets(skin::MAINFRAME_BKG, 240, 100, 240, 50);
    frames.SetInsets(skin::POPUPFRAME_BKG, 240, 50, 240, 50);
    frames.SetInsets(skin::FRAME_TOP_BKG, 240, 0, 240, 0);
    frames.SetInsets(skin::CHATPANEL_CTRLFRAME, 3, 3, 3, 3);

    SkinSheetWriter buttons("buttons", 512);
    struct WindowButton {
        const char* name;
        int width;
        Glyph glyph;
        bool danger;
    };
    for (const WindowButton& b : { WindowButton { skin::LOGIN_ICON_BTNCLOSE, 20, GlyphClose, true },
                                   WindowButton { skin::LOGIN_ICON_BTNMAX, 20, GlyphMaximise, false },
                                   WindowButton { skin::LOGIN_ICON_BTNMIN, 20, GlyphMinimise, false },
                                   WindowButton { skin::LOGIN_ICON_BTNRESTORE, 20, GlyphRestore, false },
                                   WindowButton { skin::TOOLBAR_BTNREFRESH, 22, GlyphRefresh, false },
                                   WindowButton { skin::TOOLBAR_BTNCAPTURE, 22, GlyphCamera, false } }) {
        AddButton(buttons, b.name, b.width, 20,
                  [&](cairo_t* cr, State s) { DrawWindowButton(cr, s, b.width, 20, b.glyph, b.danger); });
    }
    struct LinkButton {
        const char* name;
        const char* label;
        Glyph glyph;
    };
    for (const LinkButton& b : { LinkButton { skin::BNFRAME_BTN_NEWS, "新闻", GlyphNews },
                                 LinkButton { skin::BNFRAME_BTN_FORUM, "论坛", GlyphBubble },
                                 LinkButton { skin::BNFRAME_BTN_CUSTOMS, "客服", GlyphHeadset } }) {
        AddButton(buttons, b.name, 62, 26, [&](cairo_t* cr, State s) { DrawLinkButton(cr, s, b.label, b.glyph); });
    }
    struct Tab {
        const char* name;
        const char* label;
        Glyph glyph;
    };
    for (const Tab& t :
         { Tab { skin::BNFRAME_BTN_GAME, "游戏大厅",
                 [](cairo_t*cr, double x, double y, double s, Rgb c) { Spade(cr, x + s / 2, y + 1, s - 2, c); } },
           Tab { skin::BNFRAME_BTN_KX, "大神直播", GlyphPlay } }) {
        auto [set, name] = Split(t.name);
        auto tab = [&](const char* suffix, bool checked, bool hot, bool disabled) {
            buttons.Add(set, name + suffix, 112, 43,
                        [&](cairo_t* cr) { DrawPageTab(cr, checked, hot, disabled, t.label, t.glyph); });
        };
        tab(skin::STATE_NORMAL_CHECKED, true, false, false);
        tab(skin::STATE_HOT_CHECKED, true, true, false);
        tab(skin::STATE_NORMAL_UNCHECKED, false, false, false);
        buttons.Alias(set, name + skin::STATE_NORMAL);
        tab(skin::STATE_HOT_UNCHECKED, false, true, false);
        buttons.Alias(set, name + skin::STATE_HOT);
        buttons.Alias(set, name + skin::STATE_PUSHED);
        tab(skin::STATE_DISABLE, false, false, true);
    }
    AddButton(buttons, skin::NAME_BTNNAME, 150, 24, DrawNameButton);
    AddButton(buttons, skin::TOOLBAR_BTNCAPTUREIMG, 236, 20, DrawCaptureBanner);
    struct BarButton {
        const char* name;
        const char* label;
        int width;
        Glyph glyph;
        bool primary;
    };
    for (const BarButton& b : { BarButton { skin::TOOLBAR_BTNCHARGE, "充值", 84, GlyphCoin, true },
                                BarButton { skin::TOOLBAR_BTNFORUM, "论坛", 84, GlyphBubble, false },
                                BarButton { skin::TOOLBAR_BTNCUSTOM, "反馈", 84, GlyphPencil, false },
                                BarButton { skin::TOOLBAR_BTNCLEARCACHE, "清除缓存", 112, GlyphBroom, false } }) {
        AddButton(buttons, b.name, b.width + 6, 26, [&](cairo_t* cr, State s) {
            // Three pixels of air on each side keep neighbouring buttons apart.
            cairo_translate(cr, 3, 0);
            DrawBarButton(cr, s, b.width, b.label, b.glyph, b.primary);
        });
    }
    AddButton(buttons, skin::TIPS_BTN_OK, 100, 32, [](cairo_t* cr, State s) { DrawDialogButton(cr, s, "确定", true); });
    AddButton(buttons, skin::TIPS_BTN_CANCEL, 100, 32,
              [](cairo_t* cr, State s) { DrawDialogButton(cr, s, "取消", false); });
    AddButton(buttons, skin::KX_SHADOW_BTNCLOSE, 110, 36, DrawHintButton);
    struct ProgressButton {
        const char* name;
        const char* label;
        bool primary;
    };
    for (const ProgressButton& b : { ProgressButton { skin::PROGRESS_BTN_RETRY, "重试", true },
                                     ProgressButton { skin::PROGRESS_BTN_REPAIR, "修复", false },
                                     ProgressButton { skin::PROGRESS_BTN_SKIP, "跳过", false } }) {
        AddButton(buttons, b.name, 64, 26,
                  [&](cairo_t* cr, State s) { DrawDialogButton(cr, s, b.label, b.primary, 64, 26, 13); });
    }

    SkinSheetWriter dialogs("dialogs", 1024);
    dialogs.Add(skin::TIPS_BKG, 322, 209, DrawTipsBackground);
    dialogs.Add(skin::TIPS_MSG_EXIT, 190, 45,
                [](cairo_t* cr) { DrawQuestion(cr, "确定要退出游戏吗？", "退出后将关闭游戏窗口"); });
    dialogs.Add(skin::TIPS_MSG_SWITCH, 190, 45,
                [](cairo_t* cr) { DrawQuestion(cr, "确定要切换账号吗？", "切换后需要重新登录"); });
    dialogs.Add(skin::KX_SHADOW_TXT2, 211, 149, DrawHintStep1);
    dialogs.Add(skin::KX_SHADOW_TXT, 208, 122, DrawHintStep2);
    dialogs.Add(skin::KX_SHADOW_ARROW, 84, 187, DrawHintArrow);
    dialogs.Add(skin::KX_SHADOW_BKG, 8, 8, DrawOverlayGround);

    SkinSheetWriter progress("progress", 1024);
    progress.Add(skin::PROGRESS_BKG, 515, 110, DrawProgressCard);
    progress.Add(skin::PROGRESS_BAR_BG_LEFT, 20, 31, [](cairo_t* cr) { DrawTrough(cr, 0, 20); });
    progress.Add(skin::PROGRESS_BAR_BG_MID, 8, 31, [](cairo_t* cr) { DrawTrough(cr, 1, 8); });
    progress.Add(skin::PROGRESS_BAR_BG_RIGHT, 20, 31, [](cairo_t* cr) { DrawTrough(cr, 2, 20); });
    progress.Add(skin::PROGRESS_BAR, 16, 17, DrawBar);
    progress.Add(skin::PROGRESS_SPLIT, 2, 17, DrawSplit);
    struct Step {
        int number;
        const char* label;
        const char* pending;
        const char* active;
        const char* done;
    };
    for (const Step& s :
         { Step { 1, "检查更新", skin::PROGRESS_STATUS_1, nullptr, skin::PROGRESS_STATUS_1_2 },
           Step { 2, "更新资源", skin::PROGRESS_STATUS_2, skin::PROGRESS_STATUS_2_1, skin::PROGRESS_STATUS_2_2 },
           Step { 3, "进入游戏", skin::PROGRESS_STATUS_3, skin::PROGRESS_STATUS_3_1, skin::PROGRESS_STATUS_3_2 } }) {
        progress.Add(s.pending, 100, 28, [&](cairo_t* cr) { DrawStep(cr, s.number, s.label, 0); });
        if (s.active) progress.Add(s.active, 100, 28, [&](cairo_t* cr) { DrawStep(cr, s.number, s.label, 1); });
        progress.Add(s.done, 100, 28, [&](cairo_t* cr) { DrawStep(cr, s.number, s.label, 2); });
    }

    SkinSheetWriter menu("menu", 256);
    menu.Add(skin::MENU_BKG, 60, 40, DrawMenuGround);
    menu.SetInsets(skin::MENU_BKG, 40, 10, 10, 10);
    menu.Add(skin::MENU_ICON, 16, 16, [](cairo_t* cr) { GlyphSwap(cr, 0, 0, 16, GOLD); });
    menu.Add(skin::PUSHMSG_ICON, 18, 16, [](cairo_t* cr) { GlyphMegaphone(cr, 1, 0, 16, GOLD_HOT); });
    // The menus' colours, beside their ground in its image set (GTMenu reads them from there).
    struct MenuColour {
        const char* name;
        std::uint32_t rgb;
    };
    for (const MenuColour& c :
         { MenuColour { "highlighttop", 0x343435 }, MenuColour { "highlightbottom", 0x171717 },
           MenuColour { "background", 0xE1F3FD }, MenuColour { "outline", 0x626262 }, MenuColour { "text", 0x969696 },
           MenuColour { "hottext", 0x969696 }, MenuColour { "disabledtext", 0x3A3A3A },
           MenuColour { "separatordark", 0x161719 }, MenuColour { "separatorlight", 0x383838 },
           MenuColour { "arrow", 0x000000 }, MenuColour { "arrowhot", 0xFFFFFF } })
        menu.AddColour(Split(skin::MENU_BKG).first, c.name, c.rgb);
    // The theme's colours, for tools and anyone reading the skin.
    menu.AddColour("theme", "text", 0x969696);
    menu.AddColour("theme", "hottext", 0xF6C278);
    menu.AddColour("theme", "gold", 0xD9A55A);
    menu.AddColour("theme", "felt", 0x10261D);
    menu.AddColour("theme", "chrome", 0x2D2E31);

    bool ok = SkinSheetWriter::WriteSkin(dir, "default", { &frames, &buttons, &dialogs, &progress, &menu });
    ok &= WriteLoadingAnimation(dir / "loading.gif");
    return WriteIcons(dir) && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: skingen OUTDIR\n");
        return 2;
    }
    if (!Generate(argv[1])) {
        std::fprintf(stderr, "skingen: could not write the skin into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
