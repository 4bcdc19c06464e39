// The configuration dialog (resource 2003): every setting of the saver, edited on the live
// objects while a preview window of the same application object draws them, and an about text
// with a link that opens a mail message to the maker.
#pragma once

#include <windows.h>

#include "glwindow/basic_gl_window.h"
#include "scene/sphere_scene.h"

// The dialog procedure's body: app is the application object whose window operations draw the
// preview, scene the scene it draws, both edited live.
INT_PTR configDialogMessage(BasicGLWindow& app, SphereScene& scene, HWND dialog, UINT message,
                            WPARAM wordParam, LPARAM longParam);

void setSliderRange(HWND dialog, int id, int minimum, int maximum, int position);
// Opens the mail system's compose window with one recipient and a subject; a message box when
// there is no mail system.
void sendContactMail(HWND owner, const char* address, const char* recipientName,
                     const char* subject);
