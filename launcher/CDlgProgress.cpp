#include "launcher/CDlgProgress.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "gt/GTMessages.h"
#include "gt/GTSkinNames.h"
#include "gt/GTTextEngine.h"

namespace {

constexpr const char* FACE = "微软雅黑";
constexpr int FONT_HEIGHT = 20;
// Both labels: one line, "&" as itself, an ellipsis where the text does not fit.
constexpr unsigned LABEL_FORMAT = GT_DT_SINGLELINE | GT_DT_NOPREFIX | GT_DT_END_ELLIPSIS;
constexpr GTColor FILES_COLOR = GTRgb(73, 73, 73);
constexpr GTColor PERCENT_COLOR = GTRgb(25, 27, 28);
constexpr GTColor PERCENT_SHADOW = GTRgb(239, 219, 157);

// Layout. The step pictures' left edges and the line their centres sit on.
constexpr int STEP_LEFT[3] = { 20, 170, 400 };
constexpr int STEP_CENTRE_Y = 20;
constexpr int BAR_HEIGHT = 31;
constexpr int PERCENT_WIDTH = 50;
constexpr int LABEL_HEIGHT = 20;
constexpr int FILES_WIDTH = 250;
constexpr int FILES_BOTTOM_MARGIN = 20;
// After a failure: the text at the left of the bottom row, the choices at its right.
constexpr int CHOICE_GAP = 6;
constexpr int SIDE_MARGIN = 12;

// The step pictures for a stage: 1 checks, 2 fetches, 3 and above are done.
struct StepPictures {
    const char* names[3];
};
constexpr StepPictures STAGE_PICTURES[] = {
    { { skin::PROGRESS_STATUS_1, skin::PROGRESS_STATUS_2, skin::PROGRESS_STATUS_3 } },
    { { skin::PROGRESS_STATUS_1_2, skin::PROGRESS_STATUS_2_1, skin::PROGRESS_STATUS_3 } },
    { { skin::PROGRESS_STATUS_1_2, skin::PROGRESS_STATUS_2_2, skin::PROGRESS_STATUS_3_1 } },
    { { skin::PROGRESS_STATUS_1_2, skin::PROGRESS_STATUS_2_2, skin::PROGRESS_STATUS_3_2 } },
};

const StepPictures& PicturesFor(int stage) { return STAGE_PICTURES[std::clamp(stage, 0, 3)]; }

// A picture at its natural size with its top-left corner at (left, top).
void PlaceNatural(GTPicture& picture, int left, int top) {
    picture.Layout();
    picture.SetGeometry(GTRect::FromSize(left, top, picture.Width(), picture.Height()));
}

}  // namespace

bool CDlgProgress::Create(GTWindow* owner) {
    return CreateHostWindow(GTRect::FromSize(0, 0, WIDTH, HEIGHT), GT_HOST_WINDOW_CLASS, WS_EX_TOOLWINDOW,
                            WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, owner);
}

int CDlgProgress::OnCreate() {
    if (GTWindow::OnCreate() == -1) return -1;
    return CreateWidgets() ? 0 : -1;
}

bool CDlgProgress::CreateWidgets() {
    m_background.SetSkin(skin::PROGRESS_BKG, 0, 0, 0, 0);
    Root().AddChild(&m_background);

    // The bar comes before the labels: children paint in order, and the percentage sits on the
    // bar, which would otherwise cover it.
    m_bar.SetImages(skin::PROGRESS_BAR_BG_LEFT, skin::PROGRESS_BAR_BG_MID, skin::PROGRESS_BAR_BG_RIGHT,
                    skin::PROGRESS_BAR);
    m_bar.SetRange(0, BAR_MAXIMUM);
    m_bar.SetValue(0);
    Root().AddChild(&m_bar);

    m_filesLabel.SetFont(FONT_HEIGHT, 400, FACE);
    m_filesLabel.SetTextColor(FILES_COLOR);
    m_filesLabel.SetShadow(false);
    m_filesLabel.SetTextFormat(LABEL_FORMAT);
    Root().AddChild(&m_filesLabel);

    m_percentLabel.SetFont(FONT_HEIGHT, 700, FACE);
    m_percentLabel.SetTextColor(PERCENT_COLOR);
    m_percentLabel.SetShadow(true);
    m_percentLabel.SetShadowColor(PERCENT_SHADOW);
    m_percentLabel.SetTextFormat(LABEL_FORMAT);
    Root().AddChild(&m_percentLabel);

    for (int i = 0; i < 3; ++i) {
        m_steps[i].SetPicture(PicturesFor(0).names[i]);
        Root().AddChild(&m_steps[i]);
    }
    // The steps stand in their places from the start: a dialog shown before the first
    // notification would otherwise show them piled up in the corner.
    PlaceSteps();
    for (GTPicture& divider : m_dividers) {
        divider.SetPicture(skin::PROGRESS_SPLIT);
        Root().AddChild(&divider);
    }
    const std::pair<GTButton*, Choice> choices[] = { { &m_retry, Choice::RETRY },
                                                     { &m_repair, Choice::REPAIR },
                                                     { &m_skip, Choice::SKIP } };
    const char* skins[] = { skin::PROGRESS_BTN_RETRY, skin::PROGRESS_BTN_REPAIR, skin::PROGRESS_BTN_SKIP };
    for (int i = 0; i < 3; ++i) {
        auto [button, choice] = choices[i];
        button->SetSkinName(skins[i]);
        button->LoadSkin();
        button->SetVisible(false);
        button->Clicked.connect([this, choice = choice](GTWidget*) { Chosen.emit(choice); });
        Root().AddChild(button);
    }
    return true;
}

void CDlgProgress::OnSize(int type, int width, int height) {
    GTWindow::OnSize(type, width, height);
    m_size = GTSize { width, height };
    m_background.SetGeometry(GTRect::FromSize(0, 0, width, height));
    const int barTop = (height - BAR_HEIGHT) / 2;
    m_bar.SetGeometry(GTRect { 0, barTop - 5, width, barTop + 26 });
    const int percentLeft = (width - PERCENT_WIDTH) / 2;
    m_percentLabel.SetGeometry(GTRect { percentLeft, barTop + 1, percentLeft + PERCENT_WIDTH, barTop + 21 });
    // The dividers mark the segment borders of the bar.
    PlaceNatural(m_dividers[0], width / 3, barTop + 3);
    PlaceNatural(m_dividers[1], width * 2 / 3, barTop + 3);
    PlaceTexts(width, height);
}

void CDlgProgress::PlaceTexts(int width, int height) {
    const int rowTop = height - FILES_BOTTOM_MARGIN - LABEL_HEIGHT;
    if (!m_failed) {
        const int filesLeft = (width - FILES_WIDTH) / 2;
        m_filesLabel.SetGeometry(GTRect { filesLeft, rowTop, filesLeft + FILES_WIDTH, height - FILES_BOTTOM_MARGIN });
        return;
    }
    int right = width - SIDE_MARGIN;
    for (GTButton* button : { &m_skip, &m_repair, &m_retry }) {
        button->Layout();
        const GTSize size = button->GetNaturalSize();
        right -= size.width;
        button->SetGeometry(
            GTRect::FromSize(right, rowTop + LABEL_HEIGHT / 2 - size.height / 2, size.width, size.height));
        right -= CHOICE_GAP;
    }
    m_filesLabel.SetGeometry(GTRect { SIDE_MARGIN, rowTop, right - CHOICE_GAP, height - FILES_BOTTOM_MARGIN });
}

const char* CDlgProgress::ReasonText(TaskFailure reason) {
    switch (reason) {
        case TaskFailure::NETWORK: return "无法连接资源服务器";
        case TaskFailure::SERVER: return "资源服务器出错";
        case TaskFailure::STALLED: return "下载超时";
        case TaskFailure::CUT: return "下载中断";
        case TaskFailure::DAMAGED: return "文件已损坏";
        case TaskFailure::DISK_FULL: return "磁盘空间不足";
        case TaskFailure::WRITE: return "无法写入文件";
        case TaskFailure::NONE: break;
    }
    return "下载失败";
}

void CDlgProgress::ShowFailure(int files, TaskFailure reason) {
    m_failed = true;
    // The update step is not done: its picture says so, whatever stage the run reached.
    for (int i = 0; i < 3; ++i) m_steps[i].SetPicture(PicturesFor(1).names[i]);
    PlaceSteps();
    char text[128];
    std::snprintf(text, sizeof text, "%d个文件未下载:%s", std::max(0, files), ReasonText(reason));
    m_filesLabel.SetText(text);
    for (GTButton* button : { &m_retry, &m_repair, &m_skip }) {
        button->ResetState();
        button->SetVisible(true);
    }
    PlaceTexts(m_size.width, m_size.height);
    InvalidateWindow();
}

void CDlgProgress::Restart() {
    m_failed = false;
    m_stage = 0;
    m_total = m_done = m_fileVersionCount = 0;
    for (GTButton* button : { &m_retry, &m_repair, &m_skip }) button->SetVisible(false);
    for (int i = 0; i < 3; ++i) m_steps[i].SetPicture(PicturesFor(0).names[i]);
    PlaceSteps();
    m_bar.SetValue(0);
    m_filesLabel.SetText("");
    m_percentLabel.SetText("");
    PlaceTexts(m_size.width, m_size.height);
    InvalidateWindow();
}

void CDlgProgress::SetCounts(int total, int fileVersionCount) {
    m_total = std::max(0, total);
    m_fileVersionCount = std::max(0, fileVersionCount);
}

void CDlgProgress::Update(int stage, int done) {
    if (stage > m_stage) {
        const StepPictures& pictures = PicturesFor(stage);
        for (int i = 0; i < 3; ++i) m_steps[i].SetPicture(pictures.names[i]);
        if (stage != 1 && stage != 2) ShowWindow(SW_HIDE);
        m_stage = stage;
        PlaceSteps();
    }
    m_done = std::max(0, done);
    ShowCounts();
}

int CDlgProgress::BarPosition() const {
    const std::int64_t done = m_done, fileVersions = m_fileVersionCount, total = m_total;
    std::int64_t position;
    if (done == 0) {
        position = UNIT;
    } else if (done < fileVersions) {
        position = UNIT + done * UNIT / fileVersions;
    } else if (total == 0) {
        // A run of no files gives the last segment no scale.
        return -1;
    } else {
        position = UNIT * (done - fileVersions) / total + 2 * UNIT;
    }
    return position <= BAR_MAXIMUM ? static_cast<int>(position) : -1;
}

void CDlgProgress::PlaceSteps() {
    for (int i = 0; i < 3; ++i) {
        GTPicture& step = m_steps[i];
        step.Layout();
        step.SetGeometry(
            GTRect::FromSize(STEP_LEFT[i], STEP_CENTRE_Y - step.Height() / 2, step.Width(), step.Height()));
    }
}

void CDlgProgress::ShowCounts() {
    char text[64];
    // More finished files than the run holds leave none to fetch, never a negative number.
    std::snprintf(text, sizeof text, "正在下载:剩余%d个文件", std::max(0, m_total - m_done));
    m_filesLabel.SetText(text);
    m_filesLabel.Invalidate();

    // Counts that give no position within the bar leave it where it was.
    const int position = BarPosition();
    if (position >= 0) {
        m_bar.SetValue(position);
        m_bar.Invalidate();
    }
    std::snprintf(text, sizeof text, "%d%%", m_bar.Value() * 100 / BAR_MAXIMUM);
    m_percentLabel.SetText(text);
    m_percentLabel.Invalidate();
}
