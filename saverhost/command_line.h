// The pure part of the saver's command-line handling: skipping the saver file's name, reading a
// decimal window number and choosing the role the arguments name. No window is looked at here.
#pragma once

#include <cstdint>

// The argument text of a process command line: the leading file name (quoted, or up to the first
// code of 32 or less) and every code 1..32 after it are skipped. Null reads as empty text.
const char* skipFileName(const char* commandLine);

// The decimal number at the front of the text, in wrapping unsigned 32-bit arithmetic; no sign,
// no blanks, no hexadecimal; no digit (or null) gives 0.
uint32_t parseWindowNumber(const char* text);

// What the caller must do for each role, with n = RoleRequest::windowNumber and
// owner(n) = n if n != 0 and IsWindow(n), else GetForegroundWindow():
enum class SaverRole {
    // runConfigDialog(null); exit with its result.
    ConfigureWithoutOwner,
    // 95/98/Me: changePassword(owner(n)), exit 0; NT family: exit -1 at once.
    ChangePassword,
    // runConfigDialog(owner(n)); exit with its result.
    Configure,
    // n != 0 and IsWindow(n): runSaverWindow(n), exit with its result; otherwise exit -1.
    Preview,
    // runSaverWindow(null); exit with its result.
    FullScreen,
    // Nothing runs; exit -1.
    Unknown,
};

struct RoleRequest {
    SaverRole role;
    uint32_t windowNumber; // the raw number read for the role; 0 when none was read
};

// The role named by the first byte of the argument text that is not " ", "-" or "/".
RoleRequest chooseRole(const char* arguments);
