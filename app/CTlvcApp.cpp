#include "app/CTlvcApp.h"

#include <cstdio>

#include "app/InstanceRelay.h"
#include "base/Identity.h"
#include "base/PathUtils.h"
#include "gt/GTResourceManager.h"
#include "gt/GTShandowCtrl.h"
#include "launcher/ClientUpgrade.h"
#include "launcher/TLVBNFrame.h"
#include "platform/Window.h"

CTlvcApp::CTlvcApp() = default;

// The launcher goes before the application object: its windows end with it.
CTlvcApp::~CTlvcApp() { m_frame.reset(); }

bool CTlvcApp::InitInstance() {
    if (RelayToRunningClient(CommandLine())) return false;
    if (HandOffPendingUpgrade()) return false;
    if (!StartToolkit()) {
        std::fprintf(stderr, "Tlvc: no graphical display is available (DISPLAY or WAYLAND_DISPLAY).\n");
        SetExitCode(1);
        return false;
    }
    NameApplication();
    LoadSkin();
    PrepareShadows();
    SetDesktopClass();
    CreateLauncherFrame();
    return true;
}

int CTlvcApp::ExitInstance() { return platform::Application::ExitInstance(); }

bool CTlvcApp::RelayToRunningClient(const std::string& commandLine) {
    return !RelayToRunningInstance(commandLine, m_instancePort);
}

bool CTlvcApp::HandOffPendingUpgrade() { return RunPendingUpgrade(); }

bool CTlvcApp::StartToolkit() { return InitToolkit(); }

void CTlvcApp::NameApplication() { SetApplicationName(LAUNCHER_TITLE); }

void CTlvcApp::LoadSkin() {
    // A missing or broken skin leaves the tables empty: windows then draw without pictures. The
    // pictures decode beside the creation of the first windows and the web view; the first
    // widget that asks for one waits for them.
    // A high-density screen gets the skin's pictures drawn for it.
    GTResourceManager::SetPictureScale(platform::Window::DesktopScale());
    GTResourceManager::LoadSchemaInBackground(AppPath(identity::SKIN_SCHEMA_PATH));
}

void CTlvcApp::PrepareShadows() {
    // Without it menus and windows simply have no shadow, so a failure stops nothing.
    GTShandowCtrl::InitShadows();
}

void CTlvcApp::SetDesktopClass() {
    // The desktop matches windows to their desktop entry (and its jump list) by window class,
    // so the class is set on every start.
    SetProgramClass(identity::PROGRAM_CLASS);
}

void CTlvcApp::CreateLauncherFrame() {
    // The launcher starts hidden and opens the login window; it is the main window, so the
    // process ends with it. Nothing slow runs before the login window shows: the start report,
    // the version check and the cache come later, from the main loop.
    m_frame = std::make_unique<TLVBNFrame>();
    if (!m_frame->Create()) m_frame.reset();
}
