// Starting the real saver file as a child process and finding its windows, for tests that
// drive the saver as a user meets it.
#pragma once

#include <windows.h>

#include <string>

// The built quellmara.scr as a Windows path.
std::string saverFilePath();

class SaverProcess {
public:
    // Starts `program` (default: the saver file) with the argument text after its quoted name,
    // so the child's command line reads as the system writes it: "<program>" <arguments>.
    explicit SaverProcess(const std::string& arguments, const std::string& program = {});
    ~SaverProcess(); // ends the child if it still runs
    SaverProcess(const SaverProcess&) = delete;
    SaverProcess& operator=(const SaverProcess&) = delete;

    bool started() const { return info_.hProcess != nullptr; }
    DWORD processId() const { return info_.dwProcessId; }
    bool running() const;
    // The exit code once the child ended within timeoutMs; false if it still runs.
    bool waitForExit(DWORD timeoutMs, DWORD& exitCode) const;

private:
    PROCESS_INFORMATION info_ = {};
};

// The first visible top-level window of the process with this class (and title, when given),
// waited for up to timeoutMs; null if none appears.
HWND waitForProcessWindow(DWORD processId, const char* className, const char* title,
                          DWORD timeoutMs);

// Pumps this thread's messages for ms milliseconds (windows of the test stay responsive).
void pumpFor(DWORD ms);
