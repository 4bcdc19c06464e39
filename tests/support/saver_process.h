// Starting the real saver file as a child process and finding its windows, for tests that
// drive the saver as a user meets it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// The software renderer needs a few seconds for the saver's context and display lists.
constexpr DWORD saverStartMs = 20000;
// Without a window manager Wine waits 2 s for the X server to withdraw a full-screen window
// before it destroys it, so a closed saver takes that long and more to end.
constexpr DWORD saverExitMs = 10000;

// The built quellmara.scr as a Windows path.
std::string saverFilePath();

class SaverProcess {
public:
    // Starts `program` (default: the saver file) with the argument text after its quoted name,
    // so the child's command line reads as the system writes it: "<program>" <arguments>.
    // wineChannels: Wine's debug channels for the child ("+wgl"); its trace joins the error
    // output of this process (Wine gives a windowed program the error output of its parent).
    explicit SaverProcess(const std::string& arguments, const std::string& program = {},
                          const char* wineChannels = nullptr);
    ~SaverProcess(); // ends the child if it still runs
    SaverProcess(const SaverProcess&) = delete;
    SaverProcess& operator=(const SaverProcess&) = delete;

    bool started() const { return info_.hProcess != nullptr; }
    DWORD processId() const { return info_.dwProcessId; }
    HANDLE processHandle() const { return info_.hProcess; }
    bool running() const;
    // Starts a thread in the child at an address where nothing is mapped: an access violation
    // that no code of the child's catches.
    bool injectFault() const;
    // The exit code once the child ended within timeoutMs; false if it still runs.
    bool waitForExit(DWORD timeoutMs, DWORD& exitCode) const;

private:
    PROCESS_INFORMATION info_ = {};
};

// Success when the child ends within timeoutMs with the expected exit code; else says what it did.
testing::AssertionResult exitsWith(const SaverProcess& process, DWORD expected,
                                   DWORD timeoutMs = saverExitMs);

// A fresh temporary folder with a copy of the saver file and, beside it, the given files (source
// path, name in the folder): what the saver's LoadLibraryA finds first. Removed again at the end.
class SaverFolder {
public:
    using FileCopy = std::pair<std::string, std::string>;
    SaverFolder(const std::string& tag, const std::vector<FileCopy>& besideSaver);
    ~SaverFolder();
    SaverFolder(const SaverFolder&) = delete;
    SaverFolder& operator=(const SaverFolder&) = delete;

    bool ready() const { return ready_; }
    std::string saverPath() const;

private:
    bool copy(const std::string& from, const std::string& name);

    std::string folder_;
    std::vector<std::string> copied_;
    bool ready_ = false;
};

// The first visible top-level window of the process with this class (and title, when given),
// waited for up to timeoutMs; null if none appears.
HWND waitForProcessWindow(DWORD processId, const char* className, const char* title,
                          DWORD timeoutMs);
