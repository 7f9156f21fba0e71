/*
 * Builds the HTML of the client's failure page from a FailurePage: a headline and advice chosen by
 * the failure kind, the escaped address, a retry link and, when asked, a repair link. Escaped,
 * Advice and FailureHeadline are plain lookups or transforms. FailurePageHtml strings them
 * together with the inline STYLE, so the page loads nothing from the network.
 */
#include "game/FailurePage.h"

#include <cstdio>

namespace {

// Replaces each of the five HTML-special characters with its entity and drops NUL bytes, so the
// text can stand as element content or inside a double-quoted attribute without ending either; for
// example a<b"c becomes a&lt;b&quot;c.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            case '\0': break;
            default: out += c;
        }
    }
    return out;
}

// The page's second line, one per kind; the final empty return is reached only by a value outside
// the three kinds.
const char* Advice(platform::LoadFailure::Kind kind) {
    switch (kind) {
        case platform::LoadFailure::Kind::Network: return "请检查网络连接，稍后点击“重试”。";
        case platform::LoadFailure::Kind::Server: return "服务器暂时出了问题，请稍后点击“重试”。";
        case platform::LoadFailure::Kind::Crashed: return "显示页面的进程意外结束了，点击“重试”重新打开页面。";
    }
    return "";
}

// The client's colours: its dark frame, gold for what matters, light grey for the rest.
constexpr const char* STYLE =
    "html,body{margin:0;height:100%;background:#1c1d20;color:#c8c8c8;"
    "font:14px 'Noto Sans CJK SC','Microsoft YaHei',sans-serif}"
    "body{display:flex;align-items:center;justify-content:center}"
    ".card{max-width:420px;margin:16px;padding:22px 26px;background:#26272b;border:1px solid #8a6d3b;"
    "border-radius:6px;text-align:center}"
    "h1{margin:0 0 10px;font-size:18px;color:#e3bf73}"
    "p{margin:6px 0;line-height:1.5}"
    ".address{font-size:12px;color:#8d8d8d;word-break:break-all}"
    ".buttons{margin-top:16px}"
    "a.button{display:inline-block;min-width:72px;margin:0 6px;padding:6px 14px;border-radius:5px;"
    "text-decoration:none;font-weight:700;border:1px solid #5e3f16}"
    "a.retry{background:linear-gradient(#f3d089,#c99a45);color:#2a1a08}"
    "a.repair{background:linear-gradient(#3a3b3f,#1c1d20);color:#e3bf73;border-color:#8a6d3b}";

}  // namespace

// Used for both the page title and the heading, so the two always agree.
const char* FailureHeadline(platform::LoadFailure::Kind kind) {
    switch (kind) {
        case platform::LoadFailure::Kind::Network: return "无法连接到服务器";
        case platform::LoadFailure::Kind::Server: return "服务器暂时无法响应";
        case platform::LoadFailure::Kind::Crashed: return "页面意外关闭";
    }
    return "";
}

std::string FailurePageHtml(const FailurePage& page) {
    // An empty retryUrl falls back to the shown address, so the retry link loads again what
    // failed.
    const std::string retry = page.retryUrl.empty() ? page.address : page.retryUrl;
    std::string status;
    // The code is added to the headline only for a server failure with a positive status: status
    // 503 appends "（错误 503）", while status 0 appends nothing. The 48-byte buffer holds the fixed
    // text and any int.
    if (page.kind == platform::LoadFailure::Kind::Server && page.status > 0) {
        char text[48];
        std::snprintf(text, sizeof text, "（错误 %d）", page.status);
        status = text;
    }
    std::string html = "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>";
    html += FailureHeadline(page.kind);
    html += "</title><style>";
    html += STYLE;
    html += "</style></head><body><div class=\"card\" id=\"failure\"><h1>";
    html += FailureHeadline(page.kind);
    html += status;
    html += "</h1><p>";
    html += Advice(page.kind);
    html += "</p><p class=\"address\">地址：";
    // Only the outside text is escaped; the headline, the advice and the repair address are
    // constants of the client.
    html += Escaped(page.address);
    html += "</p><div class=\"buttons\"><a class=\"button retry\" id=\"retry\" href=\"";
    html += Escaped(retry);
    html += "\">重试</a>";
    // The repair link navigates to FAILURE_ACTION_REPAIR, which the view cancels and turns into a
    // signal instead of loading.
    if (page.offerRepair) {
        html += "<a class=\"button repair\" id=\"repair\" href=\"";
        html += FAILURE_ACTION_REPAIR;
        html += "\">修复</a>";
    }
    html += "</div></div></body></html>";
    return html;
}
