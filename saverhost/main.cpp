// Process entry: works from the process command line, runs one role and ends the process at
// once with its result, so no exit handler runs after it.
#include <windows.h>

#include "saverhost/command_line.h"
#include "saverhost/saver_host.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    const char* arguments = skipFileName(GetCommandLineA());
    ExitProcess(static_cast<UINT>(saverMain(instance, arguments)));
}
