// Runs one update run of the real engine, signed in, on a program directory:
//
//   update_run PROGRAM_DIR [--timeout SECONDS] [--no-reuse] [--repair]
//
// The directory's urls.config names the resource host ([URLS] resourceurl); the cache is its
// update/ folder. Prints every phase notification with the done count, then one line per task
// with its state and stored path; on standard error, "run took T ms" (from the run's start to its
// end). Exits 0 when every task was done, 1
// when any failed, 2 when the run did not finish in time or the arguments are wrong. With --repair the stored files are
// first checked against what was committed (the repair the player can ask for), which prints
// "repair checked N removed M in T ms" before the run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cache/UpdateRun.h"
#include "net/HttpRequest.h"
#include "platform/ExecutablePath.h"
#include "platform/MessageQueue.h"

namespace {

const char* StateName(int state) {
    switch (state) {
        case TASK_PENDING: return "pending";
        case TASK_TRANSFERRING: return "transferring";
        case TASK_FAILED: return "failed";
        case TASK_DONE: return "done";
    }
    return "?";
}

class PrintingListener : public UpdateListener {
public:
    void OnUpdateProgress(int phase, int doneCount) override {
        std::printf("phase %d done %d\n", phase, doneCount);
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: update_run PROGRAM_DIR [--timeout SECONDS] [--no-reuse] [--repair]\n");
        return 2;
    }
    long timeoutSeconds = 3600;
    bool repair = false;
    for (int i = 2; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--timeout" && i + 1 < argc) {
            timeoutSeconds = std::strtol(argv[++i], nullptr, 10);
        } else if (option == "--repair") {
            repair = true;
        } else if (option == "--no-reuse") {
            // Every transfer on a connection of its own, for comparison.
            SetConnectionReuse(false);
        } else {
            std::fprintf(stderr, "update_run: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    std::error_code error;
    std::filesystem::path program = std::filesystem::absolute(argv[1], error);
    if (error || !std::filesystem::is_directory(program)) {
        std::fprintf(stderr, "update_run: %s is no directory\n", argv[1]);
        return 2;
    }
    // The engine addresses everything relative to the executable's directory.
    platform::OverrideExecutablePath((program / "Tlvc").string());
    platform::MessageQueue::Instance().BindToCurrentThread();

    PrintingListener listener;
    UpdateRun run(&listener);
    if (repair) {
        const auto start = std::chrono::steady_clock::now();
        const ResourceUpdater::RepairResult result = run.Updater().Repair();
        const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("repair checked %d removed %d in %.1f ms\n", result.checked, result.removed, took);
    }
    const auto started = std::chrono::steady_clock::now();
    run.Start();
    bool finished = run.PumpUntilFinished(std::chrono::seconds(timeoutSeconds));
    // The run alone, from its start to its last phase: what a player waits for in a client that
    // is already running.
    std::fprintf(stderr, "run took %.1f ms\n",
                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());

    bool failed = false;
    for (const UpdateTask& task : run.Updater().Tasks()) {
        std::printf("%s %s\n", StateName(task.state), task.StoredPath().c_str());
        failed = failed || task.state == TASK_FAILED;
    }
    if (!finished) {
        std::fprintf(stderr, "update_run: the run did not finish within %ld s\n", timeoutSeconds);
        return 2;
    }
    return failed ? 1 : 0;
}
