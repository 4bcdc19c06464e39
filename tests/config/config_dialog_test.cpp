// The configuration dialog of the real saver file, driven from outside as a user meets it: what
// it shows, what OK and Cancel store, where it sits, the about text with and without the rich-edit
// library, and the mail link with a stand-in messaging library and without one.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <richedit.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "config/resource_ids.h"
#include "config/settings_store.h"
#include "tests/config/fixtures/mail_record.h"
#include "tests/support/desktop_input.h"
#include "tests/support/dialog_layout.h"
#include "tests/support/external_names.h"
#include "tests/support/raw_registry.h"
#include "tests/support/saver_process.h"
#include "tests/support/scoped_registry.h"
#include "tests/support/test_window.h"
#include "tests/support/waiting.h"

namespace {

constexpr DWORD waitMs = 5000;
constexpr DWORD settleMs = 300; // time for input and repaints to reach the dialog

constexpr const char* mailErrorTitle = "Error - Failed to create message";
constexpr const char* storedAddress = "someone@test.example";
constexpr LRESULT listMinVisibleDefault = 30; // entries an open list shows before it scrolls

// ---- Registry ------------------------------------------------------------------------------

void clearSaverKeys() {
    RegDeleteTreeA(HKEY_CURRENT_USER, external::makerKey);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, external::makerKey);
    mail_record::record.clear();
}

// ---- The stored record, built field by field ------------------------------------------------

struct Record {
    int32_t count;
    int32_t shapeIndex;
    uint8_t mixed, cycleColors, concentric, reserved;
    float size, velocity;
    int32_t detail;
};

template <typename T> void append(Bytes& bytes, T value) {
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

Bytes bytesOf(const Record& r) {
    Bytes bytes;
    append(bytes, r.count);
    append(bytes, r.shapeIndex);
    append(bytes, r.mixed);
    append(bytes, r.cycleColors);
    append(bytes, r.concentric);
    append(bytes, r.reserved);
    append(bytes, r.size);
    append(bytes, r.velocity);
    append(bytes, r.detail);
    return bytes;
}

Bytes bytesOf(float value) {
    Bytes bytes;
    append(bytes, value);
    return bytes;
}

float floatFromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The values the two sliders stand for at a position.
float sizeAt(int position) { return static_cast<float>(position * 0.007 + 0.1); }
float velocityAt(int position) { return static_cast<float>(position * 0.039 + 0.1); }

const Record defaultRecord = {3, 11, 1, 1, 0, 0, floatFromBits(0x3EB3DB3E), 1.5f, 3};
constexpr int defaultSliderPosition = 36;

// ---- Windows of the child ------------------------------------------------------------------

std::string classOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

struct ChildSearch {
    HWND parent;
    const char* className;
    HWND found;
};

BOOL CALLBACK matchChild(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<ChildSearch*>(param);
    if (GetParent(window) == search->parent && classOf(window) == search->className) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The first direct child of that class, or null.
HWND findChild(HWND parent, const char* className) {
    ChildSearch search = {parent, className, nullptr};
    EnumChildWindows(parent, matchChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The text as the control itself reports it (WM_GETTEXT crosses the process boundary).
std::string controlText(HWND window) {
    char text[512] = {};
    SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

std::vector<std::string> nonEmptyLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!lines.back().empty())
                lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    if (lines.back().empty())
        lines.pop_back();
    return lines;
}

std::string selectedText(HWND dialog, int id) {
    HWND combo = GetDlgItem(dialog, id);
    const LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (index < 0)
        return "(none)";
    // Across processes Wine hands an ANSI caller the entry's UTF-16 text: ask for that outright.
    wchar_t wide[128] = {};
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(wide));
    char text[128] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
}

int selectedIndex(HWND dialog, int id) {
    return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}

int checkOf(HWND dialog, int id) {
    return static_cast<int>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

int sliderPosition(HWND dialog, int id) {
    return static_cast<int>(SendDlgItemMessageA(dialog, id, TBM_GETPOS, 0, 0));
}

// What a user's pick in a list tells the dialog.
void pickEntry(HWND dialog, int id, int index) {
    HWND combo = GetDlgItem(dialog, id);
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
}

void click(HWND dialog, int id) { SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0); }

// ---- Real input ----------------------------------------------------------------------------

HWND focusOf(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

// The dialog moves the focus itself (as the Tab key would), then the key goes in as typed.
bool pressKeyOnControl(HWND dialog, int id, WORD key) {
    HWND control = GetDlgItem(dialog, id);
    if (!bringToFront(dialog, waitMs))
        return false;
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    if (!waitUntil([&] { return focusOf(dialog) == control; }, waitMs))
        return false;
    return pressKey(key);
}

// ---- The dialog of one saver process -------------------------------------------------------

class ConfigSession {
public:
    explicit ConfigSession(const std::string& arguments, const std::string& program = {})
        : saver_(arguments, program) {
        if (saver_.started())
            dialog_ = waitForProcessWindow(saver_.processId(), external::dialogClass,
                                           external::configTitle, saverStartMs);
    }

    HWND dialog() const { return dialog_; }
    const SaverProcess& saver() const { return saver_; }

    // The exit code, or a value no role gives when the process did not end in time.
    DWORD exitCode() const {
        DWORD code = 0;
        return saver_.waitForExit(saverExitMs, code) ? code : 0xDEAD;
    }

private:
    SaverProcess saver_;
    HWND dialog_ = nullptr;
};

// The dialog template of the saver file, read once.
const DialogTemplate& configTemplate() {
    static const DialogTemplate layout = readDialogTemplate(saverFilePath(), IDD_CONFIGURATION);
    return layout;
}

// A point on the mail link, the last line of the rich-edit text, in screen coordinates.
bool linkPoint(HWND richEdit, POINT& screenPoint) {
    const auto lineCount = static_cast<int>(SendMessageA(richEdit, EM_GETLINECOUNT, 0, 0));
    if (lineCount < 2)
        return false;
    const auto lineStart = static_cast<int>(SendMessageA(richEdit, EM_LINEINDEX, lineCount - 1, 0));
    const auto length = static_cast<int>(SendMessageA(richEdit, EM_LINELENGTH, lineStart, 0));
    // With a character index (not a pointer) in wParam the control gives x and y as the result.
    auto positionOf = [&](int index) {
        const LRESULT p = SendMessageA(richEdit, EM_POSFROMCHAR, static_cast<WPARAM>(index), 0);
        return POINT{static_cast<short>(LOWORD(p)), static_cast<short>(HIWORD(p))};
    };
    const POINT first = positionOf(lineStart + 2);
    const POINT last = positionOf(lineStart + length - 2);
    const POINT previousLine =
        positionOf(static_cast<int>(SendMessageA(richEdit, EM_LINEINDEX, lineCount - 2, 0)));
    const int lineHeight = first.y - previousLine.y;
    if (length < 8 || last.x <= first.x || lineHeight <= 0)
        return false;
    screenPoint = POINT{(first.x + last.x) / 2, first.y + lineHeight / 2};
    return ClientToScreen(richEdit, &screenPoint) != 0;
}

// ---- Tests ---------------------------------------------------------------------------------

class ConfigDialog : public ::testing::Test {
protected:
    void SetUp() override { clearSaverKeys(); }
    void TearDown() override { clearSaverKeys(); }
};

TEST_F(ConfigDialog, FreshUserSeesTheDefaultsAndEscapeStoresNothing) {
    ConfigSession session("/c");
    HWND dialog = session.dialog();
    ASSERT_NE(dialog, nullptr);

    EXPECT_EQ(selectedText(dialog, IDC_SHAPE_COMBO), "- Mixed 6 -");
    EXPECT_EQ(selectedText(dialog, IDC_COUNT_COMBO), "3");
    EXPECT_EQ(selectedText(dialog, IDC_DETAIL_COMBO), "Medium");
    EXPECT_EQ(selectedText(dialog, IDC_PROCESSOR_COMBO), "Restricted to 90%");
    EXPECT_EQ(checkOf(dialog, IDC_CONCENTRIC_BOX), BST_UNCHECKED);
    EXPECT_EQ(checkOf(dialog, IDC_CYCLE_COLORS_BOX), BST_CHECKED);
    EXPECT_EQ(sliderPosition(dialog, IDC_SIZE_SLIDER), defaultSliderPosition);
    EXPECT_EQ(sliderPosition(dialog, IDC_VELOCITY_SLIDER), defaultSliderPosition);

    // No machine address: the built-in one is shown and written, text and zero byte, as binary.
    const RawValue seeded = queryRaw(HKEY_LOCAL_MACHINE, external::makerKey, nullptr);
    EXPECT_EQ(seeded.type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(seeded.bytes, textWithZero(builtInContactAddress));
    HWND richEdit = findChild(dialog, external::richEditClass);
    ASSERT_NE(richEdit, nullptr);
    const std::vector<std::string> lines = nonEmptyLines(controlText(richEdit));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), std::string("mailto:") + builtInContactAddress);

    ASSERT_TRUE(bringToFront(dialog, waitMs));
    ASSERT_TRUE(pressKey(VK_ESCAPE));
    EXPECT_EQ(session.exitCode(), 0u);
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, external::makerKey)) << "Escape stored something";
}

TEST_F(ConfigDialog, UntouchedValuesOutsideTheListsAreStoredBackByEnter) {
    Record stored = defaultRecord; // its size lies between two slider positions
    stored.count = 6;
    const float storedUsage = 0.3f;
    ASSERT_TRUE(setRaw(HKEY_CURRENT_USER, external::settingsKey, external::paramsValue, REG_BINARY,
                       bytesOf(stored)));
    ASSERT_TRUE(setRaw(HKEY_CURRENT_USER, external::settingsKey, external::cpuUsageValue,
                       REG_BINARY, bytesOf(storedUsage)));

    ConfigSession session("/c");
    HWND dialog = session.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(selectedIndex(dialog, IDC_COUNT_COMBO), CB_ERR);
    EXPECT_EQ(selectedIndex(dialog, IDC_PROCESSOR_COMBO), CB_ERR);
    EXPECT_EQ(sliderPosition(dialog, IDC_SIZE_SLIDER), defaultSliderPosition);
    pumpFor(settleMs); // the sliders notify the dialog as they paint

    ASSERT_TRUE(bringToFront(dialog, waitMs));
    ASSERT_TRUE(pressKey(VK_RETURN));
    EXPECT_EQ(session.exitCode(), 1u);

    // Both sliders have notified: size and velocity are the values of their positions.
    Record expected = stored;
    expected.size = sizeAt(defaultSliderPosition);
    expected.velocity = velocityAt(defaultSliderPosition);
    EXPECT_EQ(queryRaw(HKEY_CURRENT_USER, external::settingsKey, external::paramsValue).bytes,
              bytesOf(expected));
    EXPECT_EQ(queryRaw(HKEY_CURRENT_USER, external::settingsKey, external::cpuUsageValue).bytes,
              bytesOf(storedUsage));
}

// Every control changed from the defaults, then the dialog closed with OK or Cancel.
struct CloseCase {
    const char* name;
    int button;
    DWORD exitCode;
    bool stores;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class ConfigDialogChanges : public ConfigDialog, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ConfigDialogChanges, EveryControlThenClose) {
    const CloseCase& c = GetParam();
    ConfigSession session("/c");
    HWND dialog = session.dialog();
    ASSERT_NE(dialog, nullptr);

    pickEntry(dialog, IDC_SHAPE_COMBO, 2);     // "Spherical rings"
    pickEntry(dialog, IDC_COUNT_COMBO, 7);     // "20"
    pickEntry(dialog, IDC_DETAIL_COMBO, 4);    // "Maximum"
    pickEntry(dialog, IDC_PROCESSOR_COMBO, 4); // "Moderate"
    click(dialog, IDC_CONCENTRIC_BOX);
    click(dialog, IDC_CYCLE_COLORS_BOX);
    ASSERT_TRUE(pressKeyOnControl(dialog, IDC_SIZE_SLIDER, VK_END));
    ASSERT_TRUE(waitUntil([&] { return sliderPosition(dialog, IDC_SIZE_SLIDER) == 100; }, waitMs));
    ASSERT_TRUE(pressKeyOnControl(dialog, IDC_VELOCITY_SLIDER, VK_LEFT));
    ASSERT_TRUE(
        waitUntil([&] { return sliderPosition(dialog, IDC_VELOCITY_SLIDER) == 35; }, waitMs));
    pumpFor(settleMs);
    EXPECT_EQ(checkOf(dialog, IDC_CONCENTRIC_BOX), BST_CHECKED);
    EXPECT_EQ(checkOf(dialog, IDC_CYCLE_COLORS_BOX), BST_UNCHECKED);

    click(dialog, c.button);
    EXPECT_EQ(session.exitCode(), c.exitCode);
    if (!c.stores) {
        EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, external::makerKey)) << "Cancel stored something";
        return;
    }
    const Record expected = {20, 2, 0, 0, 1, 0, sizeAt(100), velocityAt(35), 5};
    const RawValue params =
        queryRaw(HKEY_CURRENT_USER, external::settingsKey, external::paramsValue);
    EXPECT_EQ(params.type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(params.bytes, bytesOf(expected));
    const RawValue usage =
        queryRaw(HKEY_CURRENT_USER, external::settingsKey, external::cpuUsageValue);
    EXPECT_EQ(usage.type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(usage.bytes, bytesOf(0.25f));
}

INSTANTIATE_TEST_SUITE_P(Close, ConfigDialogChanges,
                         ::testing::Values(CloseCase{"Ok", IDOK, 1, true},
                                           CloseCase{"Cancel", IDCANCEL, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the dialog opens, every control of its template in place, and the preview window it
// makes over the left part.
struct PlacementCase {
    const char* name;
    bool owned;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class ConfigDialogLayout : public ConfigDialog,
                           public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(ConfigDialogLayout, PlacementAndPreviewWindow) {
    // A hidden window of ours to own the dialog (Wine waits 2 s for a shown one to go).
    const TestWindow owner("owner", WS_POPUP, POINT{40, 30}, SIZE{300, 200});
    ASSERT_NE(owner.handle(), nullptr);
    const std::string arguments =
        GetParam().owned ? "/c:" + std::to_string(reinterpret_cast<uintptr_t>(owner.handle()))
                         : std::string();
    ConfigSession session(arguments);
    HWND dialog = session.dialog();
    ASSERT_NE(dialog, nullptr);

    // Owned: the client area starts at the template's (0, 0) in the owner's client area, as the
    // system puts it. Without owner: the outer corner goes where the client sizes centre it.
    RECT outer = {}, client = {}, desktop = {};
    GetWindowRect(dialog, &outer);
    GetClientRect(dialog, &client);
    GetClientRect(GetDesktopWindow(), &desktop);
    if (GetParam().owned) {
        POINT dialogOrigin = {0, 0}, ownerOrigin = {0, 0};
        ClientToScreen(dialog, &dialogOrigin);
        ClientToScreen(owner.handle(), &ownerOrigin);
        EXPECT_EQ(dialogOrigin.x, ownerOrigin.x);
        EXPECT_EQ(dialogOrigin.y, ownerOrigin.y);
    } else {
        EXPECT_EQ(outer.left, (desktop.right - client.right) / 2);
        EXPECT_EQ(outer.top, (desktop.bottom - client.bottom) / 2);
    }

    HWND preview = GetDlgItem(dialog, IDC_PREVIEW);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(classOf(preview), "BASIC_OPENGL_WINDOW");
    EXPECT_TRUE(GetWindowLongA(preview, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_TRUE(IsWindowVisible(preview));
    const BaseUnits units = unitsOfDialog(dialog, configTemplate());
    ASSERT_TRUE(units.found());
    expectEveryControlShown(dialog, configTemplate(), units);
    // The lists are the common controls of version 6: older ones do not know this message.
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_SHAPE_COMBO, CB_GETMINVISIBLE, 0, 0),
              listMinVisibleDefault);
    const RECT expectedArea = units.map(5, 5, 175, 120);
    EXPECT_EQ(rectText(rectInClient(preview, dialog)), rectText(expectedArea));
    // It lies above the frame and the "not available" text that the template puts there.
    const POINT centre = {(expectedArea.left + expectedArea.right) / 2,
                          (expectedArea.top + expectedArea.bottom) / 2};
    EXPECT_EQ(ChildWindowFromPointEx(dialog, centre, CWP_SKIPINVISIBLE), preview);

    click(dialog, IDCANCEL);
    EXPECT_EQ(session.exitCode(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Owner, ConfigDialogLayout,
                         ::testing::Values(PlacementCase{"None", false},
                                           PlacementCase{"NamedWindow", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The about text: a rich-edit control with a link, or the plain edit when the library is missing.
TEST_F(ConfigDialog, AboutTextWithAndWithoutTheRichEditLibrary) {
    ASSERT_TRUE(setRaw(HKEY_LOCAL_MACHINE, external::makerKey, nullptr, REG_BINARY,
                       textWithZero(storedAddress)));
    std::string notice;
    {
        ConfigSession session("/c");
        HWND dialog = session.dialog();
        ASSERT_NE(dialog, nullptr);
        HWND richEdit = findChild(dialog, external::richEditClass);
        ASSERT_NE(richEdit, nullptr);
        EXPECT_TRUE(IsWindowVisible(richEdit));
        EXPECT_TRUE(GetWindowLongA(richEdit, GWL_EXSTYLE) & WS_EX_STATICEDGE);
        const BaseUnits units = unitsOfDialog(dialog, configTemplate());
        ASSERT_TRUE(units.found());
        const RECT expected = units.place(5, 120, 170, 35); // position, then width and height
        EXPECT_EQ(rectText(rectInClient(richEdit, dialog)), rectText(expected));

        const std::vector<std::string> lines = nonEmptyLines(controlText(richEdit));
        ASSERT_EQ(lines.size(), 3u) << controlText(richEdit);
        EXPECT_EQ(lines[0], "OpenGL based Screen Saver");
        notice = lines[1];
        EXPECT_EQ(lines[2], std::string("mailto:") + storedAddress);
        EXPECT_NE(SendMessageA(richEdit, EM_GETAUTOURLDETECT, 0, 0), 0);
        EXPECT_TRUE(SendMessageA(richEdit, EM_GETEVENTMASK, 0, 0) & ENM_LINK);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_PLAIN_ABOUT_EDIT)));
        click(dialog, IDCANCEL);
        EXPECT_EQ(session.exitCode(), 0u);
    }
    {
        const ScopedDllOverride noRichEdit("riched20", "");
        ASSERT_TRUE(noRichEdit.set());
        ConfigSession session("/c");
        HWND dialog = session.dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(findChild(dialog, external::richEditClass), nullptr);
        HWND plain = GetDlgItem(dialog, IDC_PLAIN_ABOUT_EDIT);
        EXPECT_TRUE(IsWindowEnabled(plain));
        EXPECT_EQ(controlText(plain),
                  "OpenGL based Screen Saver\r\n" + notice + "\r\ne-mail: " + storedAddress);
        click(dialog, IDCANCEL);
        EXPECT_EQ(session.exitCode(), 0u);
    }
    EXPECT_EQ(queryRaw(HKEY_LOCAL_MACHINE, external::makerKey, nullptr).bytes,
              textWithZero(storedAddress))
        << "a stored address was overwritten";
}

// The mail link, with the stand-in messaging library beside a copy of the saver, or with none.
class ConfigDialogMail : public ConfigDialog {
protected:
    void SetUp() override {
        ConfigDialog::SetUp();
        ASSERT_TRUE(setRaw(HKEY_LOCAL_MACHINE, external::makerKey, nullptr, REG_BINARY,
                           textWithZero(storedAddress)));
    }

    static uint64_t mailCalls() { return mail_record::record.readNumber(mail_record::calls); }
};

TEST_F(ConfigDialogMail, OnlyTheReleaseOnTheLinkSendsTheMail) {
    SaverFolder folder("config", {{std::string(MAIL_FIXTURE_DIR) + "\\MAPI32.DLL", "MAPI32.DLL"}});
    ASSERT_TRUE(folder.ready());
    const ScopedDllOverride nativeMail("mapi32", "native");
    ASSERT_TRUE(nativeMail.set());
    ConfigSession session("/c", folder.saverPath());
    HWND dialog = session.dialog();
    ASSERT_NE(dialog, nullptr);
    HWND richEdit = findChild(dialog, external::richEditClass);
    ASSERT_NE(richEdit, nullptr);
    POINT link = {};
    ASSERT_TRUE(linkPoint(richEdit, link));

    RECT area = {};
    GetWindowRect(richEdit, &area);
    ASSERT_TRUE(moveCursorTo(POINT{area.left + 2, area.top + 2}));
    for (int step = 4; step >= 0; --step)
        ASSERT_TRUE(moveCursorTo(POINT{link.x - step * 3, link.y}));
    pumpFor(settleMs);
    EXPECT_EQ(mailCalls(), 0u) << "moving over the link sent mail";
    ASSERT_TRUE(pressLeftButton());
    pumpFor(settleMs);
    EXPECT_EQ(mailCalls(), 0u) << "pressing the button sent mail";
    ASSERT_TRUE(releaseLeftButton());
    ASSERT_TRUE(waitUntil([] { return mailCalls() != 0; }, waitMs)) << "no mail on the release";
    pumpFor(settleMs);

    namespace mr = mail_record;
    EXPECT_EQ(mailCalls(), 1u);
    EXPECT_EQ(mr::record.readNumber(mr::session), 0u);
    EXPECT_EQ(mr::record.readNumber(mr::uiParam),
              static_cast<uint64_t>(reinterpret_cast<uintptr_t>(dialog)));
    EXPECT_EQ(mr::record.readNumber(mr::flags),
              9u); // logon with the user interface, show the compose dialog
    EXPECT_EQ(mr::record.readNumber(mr::reserved), 0u);
    EXPECT_EQ(mr::record.readText(mr::subject), "QLM Screen Saver v1.2");
    EXPECT_EQ(mr::record.readNumber(mr::noteTextGiven), 0u);
    EXPECT_EQ(mr::record.readNumber(mr::recipCount), 1u);
    EXPECT_EQ(mr::record.readNumber(mr::fileCount), 0u);
    EXPECT_EQ(mr::record.readNumber(mr::recipClass), 1u); // MAPI_TO
    EXPECT_EQ(mr::record.readText(mr::recipName), "Korvanel");
    EXPECT_EQ(mr::record.readText(mr::recipAddress), std::string("SMTP:") + storedAddress);

    click(dialog, IDCANCEL);
    EXPECT_EQ(session.exitCode(), 0u);
}

TEST_F(ConfigDialogMail, WithoutTheLibraryAClickShowsTheErrorAndTheDialogStays) {
    const ScopedDllOverride noMail("mapi32", "");
    ASSERT_TRUE(noMail.set());
    ConfigSession session("/c");
    HWND dialog = session.dialog();
    ASSERT_NE(dialog, nullptr);
    HWND richEdit = findChild(dialog, external::richEditClass);
    ASSERT_NE(richEdit, nullptr);
    POINT link = {};
    ASSERT_TRUE(linkPoint(richEdit, link));

    ASSERT_TRUE(moveCursorTo(link));
    // Wine workaround: in a fresh session a press right after the move is lost; the X pointer
    // needs a moment to follow.
    pumpFor(settleMs);
    ASSERT_TRUE(pressLeftButton());
    ASSERT_TRUE(releaseLeftButton());
    HWND box = waitForProcessWindow(session.saver().processId(), external::dialogClass,
                                    mailErrorTitle, waitMs);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetWindow(box, GW_OWNER), dialog);
    HWND text = findChild(box, "Static");
    std::string shown;
    for (; text != nullptr && shown.empty(); text = GetWindow(text, GW_HWNDNEXT))
        if (classOf(text) == "Static")
            shown = controlText(text);
    EXPECT_EQ(shown, "The messaging library (MAPI32.DLL) was not found");

    click(box, IDOK);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, waitMs));
    pumpFor(settleMs);
    EXPECT_TRUE(session.saver().running());
    EXPECT_TRUE(IsWindowVisible(dialog));
    click(dialog, IDCANCEL);
    EXPECT_EQ(session.exitCode(), 0u);
}

} // namespace
