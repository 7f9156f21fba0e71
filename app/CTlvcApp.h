#pragma once

#include <memory>

#include "platform/Application.h"
#include "platform/InstancePort.h"

// The client's application object. InitInstance decides, in a fixed order, whether this process
// runs at all, prepares the process-wide services and opens the launcher. Each step is a hook of
// its own, so that a test can follow the order.
class TLVBNFrame;

class CTlvcApp : public platform::Application {
public:
    // Title of the launcher window, also the name the desktop shows for the application.
    static constexpr const char* LAUNCHER_TITLE = "Talvane微端";

    CTlvcApp();
    ~CTlvcApp() override;

protected:
    // Overridden from platform::Application:
    bool InitInstance() override;
    int ExitInstance() override;

    // Step 1. True when another client runs and has been handed this start's request.
    virtual bool RelayToRunningClient(const std::string& commandLine);
    // Step 2. True when a downloaded upgrade program was started and this process must end.
    virtual bool HandOffPendingUpgrade();
    // Step 3. The widget toolkit on the display. False without a display.
    virtual bool StartToolkit();
    // Step 4. The name under which the desktop shows the application.
    virtual void NameApplication();
    // Step 5. The skin.
    virtual void LoadSkin();
    // Step 6. The drop shadows of menus and windows.
    virtual void PrepareShadows();
    // Step 7. The desktop's class of the client's windows.
    virtual void SetDesktopClass();
    // Step 8. Creates the launcher frame as the main window; its creation shows the login window
    // with the login page loading.
    virtual void CreateLauncherFrame();

private:
    // The single-instance port, held by the first client for its whole life.
    platform::InstancePort m_instancePort;
    // The main window; the process ends when its window is destroyed.
    std::unique_ptr<TLVBNFrame> m_frame;
};
