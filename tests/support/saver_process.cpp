#include "tests/support/saver_process.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/external_names.h"
#include "tests/support/waiting.h"

std::string saverFilePath() { return QUELLMARA_SCR_PATH; }

SaverProcess::SaverProcess(const std::string& arguments, const std::string& program,
                           const char* wineChannels) {
    const std::string file = program.empty() ? saverFilePath() : program;
    std::string commandLine = "\"" + file + "\"";
    if (!arguments.empty())
        commandLine += " " + arguments;
    std::vector<char> writable(commandLine.begin(), commandLine.end());
    writable.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    // Wine reads the channels from the child's environment, which it takes from ours.
    char channels[256] = {};
    if (wineChannels != nullptr) {
        GetEnvironmentVariableA("WINEDEBUG", channels, sizeof(channels));
        SetEnvironmentVariableA("WINEDEBUG", wineChannels);
    }
    if (!CreateProcessA(file.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info_))
        info_ = PROCESS_INFORMATION{};
    if (wineChannels != nullptr)
        SetEnvironmentVariableA("WINEDEBUG", channels[0] != '\0' ? channels : nullptr);
}

SaverProcess::~SaverProcess() {
    if (info_.hProcess == nullptr)
        return;
    // TerminateProcess only begins the ending, so the child gets up to 5 s to be gone. The wait
    // needs hProcess, hence the handles are closed after it.
    if (running()) {
        TerminateProcess(info_.hProcess, 99);
        WaitForSingleObject(info_.hProcess, 5000);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

bool SaverProcess::running() const {
    // A timeout of 0 only looks: WAIT_TIMEOUT means the process is not signalled yet, so it still
    // runs.
    return info_.hProcess != nullptr && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

bool SaverProcess::injectFault() const {
    constexpr uintptr_t unmappedAddress = 0x10; // the lowest pages are never mapped
    const auto nowhere = reinterpret_cast<LPTHREAD_START_ROUTINE>(unmappedAddress);
    // The thread is created although its start address is unmapped; the fault comes once it runs.
    // True therefore means only that the thread was made, not that the child has ended.
    HANDLE thread = CreateRemoteThread(info_.hProcess, nullptr, 0, nowhere, nullptr, 0, nullptr);
    if (thread == nullptr)
        return false;
    CloseHandle(thread);
    return true;
}

bool SaverProcess::waitForExit(DWORD timeoutMs, DWORD& exitCode) const {
    // The null check comes first so that a child that never started gives false at once, without
    // being taken for one that has ended.
    if (info_.hProcess == nullptr || !waitUntil([&] { return !running(); }, timeoutMs))
        return false;
    return GetExitCodeProcess(info_.hProcess, &exitCode) != 0;
}

testing::AssertionResult exitsWith(const SaverProcess& process, DWORD expected, DWORD timeoutMs) {
    DWORD code = 0;
    if (!process.waitForExit(timeoutMs, code))
        return testing::AssertionFailure() << "still running after " << timeoutMs << " ms";
    if (code != expected)
        return testing::AssertionFailure() << "exit code " << code << ", not " << expected;
    return testing::AssertionSuccess();
}

SaverFolder::SaverFolder(const std::string& tag, const std::vector<FileCopy>& besideSaver) {
    char temp[MAX_PATH] = {};
    if (GetTempPathA(MAX_PATH, temp) == 0)
        return;
    // GetTempPathA ends its path with a backslash, so none is added. The process id keeps test
    // processes running side by side apart: tag "a" in process 1234 gives "quellmara-a-1234".
    folder_ = std::string(temp) + "quellmara-" + tag + "-" + std::to_string(GetCurrentProcessId());
    if (!CreateDirectoryA(folder_.c_str(), nullptr))
        return;
    ready_ = copy(saverFilePath(), external::saverFileName);
    // After the first failure the && skips the remaining copies; those already made are in copied_
    // and still get deleted.
    for (const FileCopy& file : besideSaver)
        ready_ = ready_ && copy(file.first, file.second);
}

SaverFolder::~SaverFolder() {
    // Files go first, because RemoveDirectoryA takes only an empty directory.
    for (const std::string& file : copied_)
        DeleteFileA(file.c_str());
    if (!folder_.empty())
        RemoveDirectoryA(folder_.c_str());
}

std::string SaverFolder::saverPath() const { return folder_ + "\\" + external::saverFileName; }

bool SaverFolder::copy(const std::string& from, const std::string& name) {
    const std::string to = folder_ + "\\" + name;
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE))
        return false;
    copied_.push_back(to);
    return true;
}

namespace {

struct WindowSearch {
    DWORD processId;
    const char* className;
    const char* title;
    HWND found;
};

// Called by EnumWindows for one window after another: TRUE moves on to the next, FALSE stops with
// the match stored in found. A null title accepts any text.
BOOL CALLBACK matchWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window))
        return TRUE;
    char name[256] = {};
    GetClassNameA(window, name, sizeof(name));
    if (std::strcmp(name, search->className) != 0)
        return TRUE;
    if (search->title) {
        char text[256] = {};
        GetWindowTextA(window, text, sizeof(text));
        if (std::strcmp(text, search->title) != 0)
            return TRUE;
    }
    search->found = window;
    return FALSE;
}

} // namespace

HWND waitForProcessWindow(DWORD processId, const char* className, const char* title,
                          DWORD timeoutMs) {
    const auto find = [&] {
        WindowSearch search = {processId, className, title, nullptr};
        EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&search));
        return search.found;
    };
    return waitForWindow(find, timeoutMs);
}
