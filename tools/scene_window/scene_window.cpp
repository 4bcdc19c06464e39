// A developer's window onto the saver's scene: the application object, with the stored
// settings, in a normal resizable window of the framework's own class, drawn on its timer.
// Closing the window ends the program.
#include <windows.h>

#include "app/saver_app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    constexpr WORD noIcon = 0;
    return theSaverApp().run(instance, showCommand, noIcon);
}
