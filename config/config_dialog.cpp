#include "config/config_dialog.h"

#include <commctrl.h>
#include <mapi.h>
#include <richedit.h>

#include <cstring>
#include <string>

#include "config/monitor_layout.h"
#include "config/resource_ids.h"
#include "config/settings_store.h"

namespace {

constexpr int sliderMinimum = 0;
constexpr int sliderMaximum = 100;

const char* const shapeChoices[] = {
    "Spherical quarters", "Spherical triangles",
    "Spherical rings",    "Multiple spherical rings",
    "Spherical stripes",  "Striped spherical quarters",
    "- Mixed 1 -",        "- Mixed 2 -",
    "- Mixed 3 -",        "- Mixed 4 -",
    "- Mixed 5 -",        "- Mixed 6 -",
};
struct CountChoice {
    const char* text;
    int32_t count;
};
const CountChoice countChoices[] = {{"1", 1}, {"2", 2}, {"3", 3},   {"4", 4},
                                    {"5", 5}, {"7", 7}, {"10", 10}, {"20", 20}};
const char* const detailChoices[] = {"Minimum", "Low", "Medium", "High", "Maximum"};

struct ProcessorUsageChoice {
    const char* text;
    float cpuUsage;
};
const ProcessorUsageChoice processorUsageChoices[] = {
    {"Unlimited (up to 60 FPS)", 1.0f},
    {"Restricted to 90%", 0.9f},
    {"Heavy", 0.75f},
    {"Normal (up to 50%)", 0.5f},
    {"Moderate", 0.25f},
    {"Lightweight (up to 10%)", smallestOfferedCpuUsage},
};

const char* const aboutTitleLine = "OpenGL based Screen Saver";
const char* const makerNoticeLine = "Copyright (C) Korvanel. All rights reserved.";
const char* const recipientName = "Korvanel";
const char* const mailSubject = "QLM Screen Saver v1.2";
const char* const mailFailureCaption = "Error - Failed to create message";
const char* const richEditFaceName = "MS Sans Serif";
constexpr LONG richEditHeightTwips = 160; // 8 points
constexpr LONG richEditOffsetTwips = -50; // lowers the text by 2.5 points

// The dialog's own windows and texts, for the one dialog a process shows.
struct DialogState {
    HWND previewWindow = nullptr;      // null when its creation failed
    HWND aboutRichEdit = nullptr;      // null when there is none
    HMODULE richEditLibrary = nullptr; // RICHED20.DLL while the rich-edit control may exist
    const char* contactAddress = "";
};
DialogState configDialog;

// A box as an origin and a size.
struct Box {
    int x, y, width, height;
};
// In dialog units, which the dialog's own font turns into pixels: the preview over the
// template's frame, given from corner to corner (5, 5) to (175, 120); the rich-edit control
// over the plain edit.
constexpr RECT previewCorners = {5, 5, 175, 120};
constexpr Box aboutBox = {5, 120, 170, 35};

template <typename T, size_t N> constexpr int countOf(const T (&)[N]) {
    return static_cast<int>(N);
}

// Corners in dialog units to a box in pixels.
Box boxBetween(HWND dialog, RECT corners) {
    MapDialogRect(dialog, &corners);
    return Box{corners.left, corners.top, corners.right - corners.left,
               corners.bottom - corners.top};
}

// A box in dialog units to pixels, each of its four values scaled on its own.
Box boxInPixels(HWND dialog, Box units) {
    RECT r = {units.x, units.y, units.width, units.height};
    MapDialogRect(dialog, &r);
    return Box{r.left, r.top, r.right, r.bottom};
}

// The entries' texts, from a list of texts or of choices that carry theirs.
const char* textOf(const char* text) { return text; }
template <typename Choice> const char* textOf(const Choice& choice) { return choice.text; }

template <typename T, size_t N> void fillCombo(HWND dialog, int id, const T (&entries)[N]) {
    SendDlgItemMessageA(dialog, id, CB_RESETCONTENT, 0, 0);
    for (const T& entry : entries)
        SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(textOf(entry)));
}

// An index that is none of the list's entries leaves it without a selection.
void selectEntry(HWND dialog, int id, int64_t index) {
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// The entry a list's change notification selected; -1 for any other notification or when the
// selection is none of the list's `entries` entries.
int changedSelection(HWND dialog, int id, int code, int entries) {
    if (code != CBN_SELCHANGE)
        return -1;
    const int i = static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
    return (i >= 0 && i < entries) ? i : -1;
}

// 64-bit: a stored detail near the int limits must not overflow.
int64_t detailIndexOf(int32_t detail) { return static_cast<int64_t>(detail) - minDetail; }
int32_t detailAt(int index) { return index + minDetail; }

void createPreview(BasicGLWindow& app, HWND dialog) {
    const Box b = boxBetween(dialog, previewCorners);
    // The module's own instance: the class belongs to the saver file either way.
    configDialog.previewWindow = app.createWindow(
        WS_EX_CLIENTEDGE, "OpenGL Preview Window", WS_CHILD | WS_VISIBLE, b.x, b.y, b.width,
        b.height, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PREVIEW)),
        GetModuleHandleA(nullptr), 0);
    // A child made after the template's controls lies beneath them; the preview must cover the
    // frame and the "not available" text, so it goes to the top.
    if (configDialog.previewWindow)
        SetWindowPos(configDialog.previewWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void fillChoices(const BasicGLWindow& app, const SceneSettings& s, HWND dialog) {
    fillCombo(dialog, IDC_SHAPE_COMBO, shapeChoices);
    selectEntry(dialog, IDC_SHAPE_COMBO, s.shapeIndex);

    fillCombo(dialog, IDC_COUNT_COMBO, countChoices);
    for (int i = 0; i < countOf(countChoices); ++i) {
        if (countChoices[i].count == s.count) {
            selectEntry(dialog, IDC_COUNT_COMBO, i);
            break;
        }
    }

    fillCombo(dialog, IDC_DETAIL_COMBO, detailChoices);
    selectEntry(dialog, IDC_DETAIL_COMBO, detailIndexOf(s.detail));

    fillCombo(dialog, IDC_PROCESSOR_COMBO, processorUsageChoices);
    for (int i = 0; i < countOf(processorUsageChoices); ++i) {
        if (processorUsageChoices[i].cpuUsage == app.cpuUsage()) {
            selectEntry(dialog, IDC_PROCESSOR_COMBO, i);
            break;
        }
    }

    SendDlgItemMessageA(dialog, IDC_CONCENTRIC_BOX, BM_SETCHECK, s.concentric ? 1 : 0, 0);
    SendDlgItemMessageA(dialog, IDC_CYCLE_COLORS_BOX, BM_SETCHECK, s.cycleColors ? 1 : 0, 0);
    setSliderRange(dialog, IDC_SIZE_SLIDER, sliderMinimum, sliderMaximum, sliderFromSize(s.size));
    setSliderRange(dialog, IDC_VELOCITY_SLIDER, sliderMinimum, sliderMaximum,
                   sliderFromVelocity(s.velocity));
}

void createAboutText(HWND dialog) {
    configDialog.richEditLibrary = LoadLibraryA("RICHED20.DLL");
    if (configDialog.richEditLibrary) {
        const Box b = boxInPixels(dialog, aboutBox);
        configDialog.aboutRichEdit = CreateWindowExA(
            WS_EX_STATICEDGE, "RichEdit20A", nullptr,
            WS_CHILD | WS_VISIBLE | ES_CENTER | ES_MULTILINE | ES_AUTOHSCROLL | ES_READONLY, b.x,
            b.y, b.width, b.height, dialog, nullptr, nullptr, nullptr);
    }
    if (configDialog.aboutRichEdit) {
        CHARFORMATA format = {};
        format.cbSize = sizeof(format);
        format.dwMask = CFM_SIZE | CFM_FACE | CFM_OFFSET | CFM_BOLD;
        format.dwEffects = 0;
        format.yHeight = richEditHeightTwips;
        format.yOffset = richEditOffsetTwips;
        std::strcpy(format.szFaceName, richEditFaceName);
        // The default format too: setting the text replaces the text's format with it, which
        // would otherwise be the control's bold system font.
        SendMessageA(configDialog.aboutRichEdit, EM_SETCHARFORMAT, SCF_DEFAULT,
                     reinterpret_cast<LPARAM>(&format));
        SendMessageA(configDialog.aboutRichEdit, EM_SETCHARFORMAT, SCF_ALL,
                     reinterpret_cast<LPARAM>(&format));
        SendMessageA(configDialog.aboutRichEdit, EM_AUTOURLDETECT, TRUE, 0);
        // The rich-edit control ends a paragraph at either break, each a single character.
        const std::string text = std::string(aboutTitleLine) + "\r" + makerNoticeLine + "\n" +
                                 "mailto:" + configDialog.contactAddress;
        SetWindowTextA(configDialog.aboutRichEdit, text.c_str());
        SendMessageA(configDialog.aboutRichEdit, EM_SETEVENTMASK, 0, ENM_LINK);
        return;
    }
    // No rich-edit control: the plain text, without a link; a plain edit breaks lines only at
    // a carriage return and line feed together.
    const std::string text = std::string(aboutTitleLine) + "\r\n" + makerNoticeLine + "\r\n" +
                             "e-mail: " + configDialog.contactAddress;
    EnableWindow(GetDlgItem(dialog, IDC_PLAIN_ABOUT_EDIT), TRUE);
    SetDlgItemTextA(dialog, IDC_PLAIN_ABOUT_EDIT, text.c_str());
}

INT_PTR initDialog(BasicGLWindow& app, const SphereScene& scene, HWND dialog) {
    if (GetWindow(dialog, GW_OWNER) == nullptr)
        centerWindowIn(dialog, primaryMonitorArea());
    createPreview(app, dialog);
    fillChoices(app, scene.settingsRecord(), dialog);
    if (configDialog.previewWindow) // without it there is nothing to draw on a timer
        app.startTimer(configDialog.previewWindow, previewFramesPerSecond);
    configDialog.contactAddress = loadContactAddress();
    createAboutText(dialog);
    return 0; // no control takes the focus
}

void closeDialog(HWND dialog, INT_PTR result) {
    // The rich-edit control goes before the library that runs it.
    if (configDialog.aboutRichEdit)
        DestroyWindow(configDialog.aboutRichEdit);
    configDialog.aboutRichEdit = nullptr;
    if (configDialog.richEditLibrary)
        FreeLibrary(configDialog.richEditLibrary);
    configDialog.richEditLibrary = nullptr;
    EndDialog(dialog, result);
}

// ---- One handler per control: 1 when it acted on the notification, else 0 -------------------

INT_PTR onShapeList(SphereScene& scene, HWND dialog, int code) {
    const int i = changedSelection(dialog, IDC_SHAPE_COMBO, code, countOf(shapeChoices));
    if (i < 0)
        return 0;
    scene.setShapeIndex(i);
    return 1;
}

INT_PTR onCountList(SphereScene& scene, HWND dialog, int code) {
    const int i = changedSelection(dialog, IDC_COUNT_COMBO, code, countOf(countChoices));
    if (i < 0)
        return 0;
    scene.setCount(countChoices[i].count);
    return 1;
}

INT_PTR onDetailList(SphereScene& scene, HWND dialog, int code) {
    const int i = changedSelection(dialog, IDC_DETAIL_COMBO, code, countOf(detailChoices));
    if (i < 0)
        return 0;
    scene.setDetail(detailAt(i));
    return 1;
}

INT_PTR onProcessorList(BasicGLWindow& app, HWND dialog, int code) {
    const int i =
        changedSelection(dialog, IDC_PROCESSOR_COMBO, code, countOf(processorUsageChoices));
    if (i < 0)
        return 0;
    app.setCpuUsage(processorUsageChoices[i].cpuUsage);
    return 1;
}

// The check boxes flip the live value, whatever the box shows.
INT_PTR onConcentricBox(SphereScene& scene, int code) {
    if (code != BN_CLICKED)
        return 0;
    scene.setConcentric(scene.settingsRecord().concentric ? 0 : 1);
    return 1;
}

INT_PTR onCycleColorsBox(SphereScene& scene, int code) {
    if (code != BN_CLICKED)
        return 0;
    scene.setCycleColors(scene.settingsRecord().cycleColors ? 0 : 1);
    return 1;
}

INT_PTR onOk(BasicGLWindow& app, const SphereScene& scene, HWND dialog) {
    saveSettings(scene.settingsRecord(), app.cpuUsage());
    closeDialog(dialog, 1);
    return 1;
}

INT_PTR onCancel(HWND dialog) {
    closeDialog(dialog, 0);
    return 1;
}

INT_PTR onCommand(BasicGLWindow& app, SphereScene& scene, HWND dialog, int id, int code) {
    switch (id) {
    case IDC_SHAPE_COMBO:
        return onShapeList(scene, dialog, code);
    case IDC_COUNT_COMBO:
        return onCountList(scene, dialog, code);
    case IDC_DETAIL_COMBO:
        return onDetailList(scene, dialog, code);
    case IDC_PROCESSOR_COMBO:
        return onProcessorList(app, dialog, code);
    case IDC_CONCENTRIC_BOX:
        return onConcentricBox(scene, code);
    case IDC_CYCLE_COLORS_BOX:
        return onCycleColorsBox(scene, code);
    case IDOK:
        return onOk(app, scene, dialog);
    case IDCANCEL:
        return onCancel(dialog);
    default:
        return 0;
    }
}

INT_PTR onNotify(SphereScene& scene, HWND dialog, const NMHDR& header, LPARAM longParam) {
    if (configDialog.aboutRichEdit != nullptr && header.hwndFrom == configDialog.aboutRichEdit) {
        if (header.code != EN_LINK ||
            reinterpret_cast<const ENLINK*>(longParam)->msg != WM_LBUTTONUP)
            return 0;
        const std::string address = std::string("SMTP:") + configDialog.contactAddress;
        sendContactMail(dialog, address.c_str(), recipientName, mailSubject);
        return 1;
    }
    // Sliders are read on every notification, painting included.
    if (header.idFrom == IDC_VELOCITY_SLIDER) {
        const int position =
            static_cast<int>(SendDlgItemMessageA(dialog, IDC_VELOCITY_SLIDER, TBM_GETPOS, 0, 0));
        scene.setVelocity(velocityFromSlider(position));
        return 1;
    }
    if (header.idFrom == IDC_SIZE_SLIDER) {
        const int position =
            static_cast<int>(SendDlgItemMessageA(dialog, IDC_SIZE_SLIDER, TBM_GETPOS, 0, 0));
        scene.setSize(sizeFromSlider(position));
        return 1;
    }
    return 0;
}

} // namespace

INT_PTR configDialogMessage(BasicGLWindow& app, SphereScene& scene, HWND dialog, UINT message,
                            WPARAM wordParam, LPARAM longParam) {
    switch (message) {
    case WM_INITDIALOG:
        return initDialog(app, scene, dialog);
    case WM_COMMAND:
        return onCommand(app, scene, dialog, LOWORD(wordParam), HIWORD(wordParam));
    case WM_NOTIFY:
        return onNotify(scene, dialog, *reinterpret_cast<const NMHDR*>(longParam), longParam);
    default:
        return 0;
    }
}

void setSliderRange(HWND dialog, int id, int minimum, int maximum, int position) {
    SendDlgItemMessageA(dialog, id, TBM_SETRANGE, TRUE, MAKELPARAM(minimum, maximum));
    SendDlgItemMessageA(dialog, id, TBM_SETPOS, TRUE, position);
}

void sendContactMail(HWND owner, const char* address, const char* recipient, const char* subject) {
    HMODULE library = LoadLibraryA("MAPI32.DLL");
    if (library == nullptr) {
        MessageBoxA(owner, "The messaging library (MAPI32.DLL) was not found", mailFailureCaption,
                    MB_ICONERROR);
        return;
    }
    auto send = reinterpret_cast<LPMAPISENDMAIL>(
        reinterpret_cast<void*>(GetProcAddress(library, "MAPISendMail")));
    if (send == nullptr) {
        // A library without the entry point is never called.
        MessageBoxA(owner, "The messaging library (MAPI32.DLL) cannot send mail",
                    mailFailureCaption, MB_ICONERROR);
        FreeLibrary(library);
        return;
    }
    MapiRecipDesc to = {};
    to.ulRecipClass = MAPI_TO;
    to.lpszName = const_cast<char*>(recipient);
    to.lpszAddress = const_cast<char*>(address);
    MapiMessage message = {};
    message.lpszSubject = const_cast<char*>(subject);
    message.nRecipCount = 1;
    message.lpRecips = &to;
    send(0, reinterpret_cast<ULONG_PTR>(owner), &message, MAPI_LOGON_UI | MAPI_DIALOG, 0);
    FreeLibrary(library);
}
