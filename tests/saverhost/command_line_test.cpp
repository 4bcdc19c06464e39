// Reading the process command line: the file name skipped, the role and its window number.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "saverhost/command_line.h"

namespace {

// The names let a failed check print a role in words. With no default case a compiler can warn
// when a new role lacks a name; the last return covers values outside the enumeration.
const char* roleName(SaverRole role) {
    switch (role) {
    case SaverRole::ConfigureWithoutOwner:
        return "ConfigureWithoutOwner";
    case SaverRole::ChangePassword:
        return "ChangePassword";
    case SaverRole::Configure:
        return "Configure";
    case SaverRole::Preview:
        return "Preview";
    case SaverRole::FullScreen:
        return "FullScreen";
    case SaverRole::Unknown:
        return "Unknown";
    }
    return "?";
}

// One row follows a command line through both steps: skipFileName must leave arguments, and
// chooseRole on that must give role and windowNumber. A windowNumber of 0 covers no number, an
// unreadable one and a literal 0 alike.
struct CommandLineCase {
    const char* commandLine; // as GetCommandLineA gives it
    const char* arguments;   // what remains once the file name is skipped
    SaverRole role;
    uint32_t windowNumber;
};

constexpr SaverRole kNoOwner = SaverRole::ConfigureWithoutOwner;
constexpr SaverRole kPassword = SaverRole::ChangePassword;
constexpr SaverRole kConfigure = SaverRole::Configure;
constexpr SaverRole kPreview = SaverRole::Preview;
constexpr SaverRole kFullScreen = SaverRole::FullScreen;
constexpr SaverRole kUnknown = SaverRole::Unknown;

// A quoted name ends at its closing quote, an unquoted one at the first blank or control
// character, so quellmara.scr/s swallows its switch and leaves nothing. Bytes above 127 are
// ordinary characters: where char is signed they are negative and could pass for blanks, which the
// rows with \xE9 and \xA0 would catch. A space may stand between slash and letter, a tab may not:
// "/ s" is full screen, "/\ts" unknown. The octal \200 stops after three digits, where \x80 would
// take the following a as another hex digit.
const CommandLineCase kCommandLines[] = {
    // The file name.
    {"\"Z:\\some dir\\quellmara.scr\" /s", "/s", kFullScreen, 0},
    {"\"Z:\\some dir\\quellmara.scr\"/s", "/s", kFullScreen, 0},
    {"Z:\\savers\\quellmara.scr/s", "", kNoOwner, 0},
    {"\"Z:\\no closing quote /s", "", kNoOwner, 0},
    {"\"\" /c:42", "/c:42", kConfigure, 42},
    {"Z:\\caf\xE9.scr /s", "/s", kFullScreen, 0},
    {"q.scr \t\r\n /s", "/s", kFullScreen, 0},
    {" /s", "/s", kFullScreen, 0},
    {"\x01/c:5", "/c:5", kConfigure, 5},
    {"q.scr \xA0/s", "\xA0/s", kUnknown, 0},
    // Full screen; what follows the letter is ignored.
    {"q.scr /s", "/s", kFullScreen, 0},
    {"q.scr -S", "-S", kFullScreen, 0},
    {"q.scr s", "s", kFullScreen, 0},
    {"q.scr / s", "/ s", kFullScreen, 0},
    {"q.scr /sx", "/sx", kFullScreen, 0},
    {"q.scr -/-s", "-/-s", kFullScreen, 0},
    // Preview: only spaces may stand between the letter and the number.
    {"q.scr /p 1234", "/p 1234", kPreview, 1234},
    {"q.scr /p1234", "/p1234", kPreview, 1234},
    {"q.scr /P   77 /s", "/P   77 /s", kPreview, 77},
    {"q.scr /p 12ab", "/p 12ab", kPreview, 12},
    {"q.scr /p", "/p", kPreview, 0},
    {"q.scr /p 0", "/p 0", kPreview, 0},
    {"q.scr /p abc", "/p abc", kPreview, 0},
    {"q.scr /p\t1234", "/p\t1234", kPreview, 0},
    {"q.scr /l 1234", "/l 1234", kPreview, 1234},
    {"q.scr /L 1234", "/L 1234", kPreview, 1234},
    // Configuration: only "c:" carries an owner.
    {"q.scr /c", "/c", kConfigure, 0},
    {"q.scr /c 1234", "/c 1234", kConfigure, 0},
    {"q.scr /c:1234", "/c:1234", kConfigure, 1234},
    {"q.scr /C:99", "/C:99", kConfigure, 99},
    {"q.scr /c:0", "/c:0", kConfigure, 0},
    {"q.scr /c: 12", "/c: 12", kConfigure, 0},
    {"q.scr", "", kNoOwner, 0},
    {"q.scr /", "/", kNoOwner, 0},
    {"q.scr  - ", "- ", kNoOwner, 0},
    // Password change.
    {"q.scr /a", "/a", kPassword, 0},
    {"q.scr /a 1234", "/a 1234", kPassword, 1234},
    {"q.scr /A5678", "/A5678", kPassword, 5678},
    // Anything else.
    {"q.scr /x", "/x", kUnknown, 0},
    {"q.scr /?", "/?", kUnknown, 0},
    {"q.scr /\ts", "/\ts", kUnknown, 0},
    {"q.scr /\xE9", "/\xE9", kUnknown, 0},
    {"q.scr \200a 5", "\200a 5", kUnknown, 0},
    {"q.scr -\363p 5", "-\363p 5", kUnknown, 0},
};

TEST(CommandLine, ProcessCommandLinesGiveArgumentsRoleAndWindowNumber) {
    for (const CommandLineCase& c : kCommandLines) {
        SCOPED_TRACE(testing::Message() << "command line [" << c.commandLine << "]");
        const char* arguments = skipFileName(c.commandLine);
        // A null pointer must stop the test here, since building the std::string below from it
        // would be undefined.
        ASSERT_NE(arguments, nullptr);
        EXPECT_EQ(std::string(arguments), c.arguments);
        const RoleRequest request = chooseRole(arguments);
        EXPECT_STREQ(roleName(request.role), roleName(c.role));
        EXPECT_EQ(request.windowNumber, c.windowNumber);
    }
}

// Null behaves like an empty text: skipFileName gives a pointer to a terminator, and the role is
// the one the bare q.scr row expects.
TEST(CommandLine, NullTextReadsAsEmpty) {
    ASSERT_NE(skipFileName(nullptr), nullptr);
    EXPECT_EQ(*skipFileName(nullptr), '\0');
    EXPECT_EQ(chooseRole(nullptr).role, SaverRole::ConfigureWithoutOwner);
    EXPECT_EQ(parseWindowNumber(nullptr), 0u);
}

// 1234567890123456789012345 = 123456789012 * 10^13 + 3456789012345, reduced modulo 2^32 piecewise.
uint32_t twentyFiveDigitsModulo2To32() {
    // Each cast keeps the remainder modulo 2^32, here 123456789012 - 28 * 4294967296 = 3197704724.
    // Unsigned multiplication and addition wrap at the same modulus, so the remainders give the
    // same result as the full number.
    const uint32_t high = static_cast<uint32_t>(123456789012ull);
    const uint32_t scale = static_cast<uint32_t>(10000000000000ull);
    const uint32_t low = static_cast<uint32_t>(3456789012345ull);
    return high * scale + low;
}

TEST(WindowNumber, ReadsLeadingDecimalDigitsWithWrapping) {
    struct Case {
        const char* text;
        uint32_t value;
    };
    // Digits count only from the first character on: a space or sign before them gives 0, and 0x1F
    // stops at the x after reading 0. Values wrap at 2^32, so 4294967296 gives 0 and 4294967297
    // gives 1.
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"123abc", 123},
        {"12 34", 12},
        {"007", 7},
        {" 12", 0},
        {"-5", 0},
        {"+5", 0},
        {"0x1F", 0},
        {"1\xB2", 1},
        {"4294967295", 4294967295u},
        {"4294967296", 0},
        {"4294967297", 1},
        {"1234567890123456789012345", twentyFiveDigitsModulo2To32()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text [" << c.text << "]");
        EXPECT_EQ(parseWindowNumber(c.text), c.value);
    }
}

} // namespace
