#pragma once

namespace test {

// Ends this program's web page processes (the browser's children, found below /proc) with
// SIGKILL, as a crash would; returns how many it ended.
int KillPageProcesses();

}  // namespace test
