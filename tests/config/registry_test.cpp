// The registry operations and the settings store, against the real registry of the test prefix.
// Fixtures are written and read back with the raw registry calls, never through the code tested.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/registry.h"
#include "config/settings_store.h"
#include "scene/scene_settings.h"
#include "tests/support/external_names.h"
#include "tests/support/raw_registry.h"

namespace {

// The result is dropped on purpose: a key that does not exist is the normal case before a test.
// The whole subtree goes, so nested keys such as those made under path_ need no clean-up of their
// own.
void deleteTree(HKEY root, const std::string& subKey) { RegDeleteTreeA(root, subKey.c_str()); }

// ---- readRegistryValue and writeRegistryValue, each test under its own key ------------------

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name ends the path, so ReadTakesAnyTypeAsRawBytes works under
        // "Software\Quellmara tests\ReadTakesAnyTypeAsRawBytes" and cannot see values of its
        // neighbours.
        path_ = std::string("Software\\Quellmara tests\\") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // TearDown does not run when a process dies in the middle of a test, so leftovers are
        // removed here too. The tests for missing keys depend on it.
        deleteTree(HKEY_CURRENT_USER, path_);
    }
    void TearDown() override { deleteTree(HKEY_CURRENT_USER, path_); }

    std::string path_;
};

// The first read finds no key at all. The second finds the key, made by storing "other", but no
// value "v" in it. Both give 0, so a caller cannot tell the two apart.
TEST_F(Registry, ReadGivesZeroForAMissingKeyOrValue) {
    uint8_t buffer[16] = {};
    EXPECT_EQ(0u, readRegistryValue(HKEY_CURRENT_USER, path_.c_str(), "v", buffer, 16));

    ASSERT_TRUE(setRaw(HKEY_CURRENT_USER, path_, "other", REG_BINARY, {1, 2, 3}));
    EXPECT_EQ(0u, readRegistryValue(HKEY_CURRENT_USER, path_.c_str(), "v", buffer, 16));
}

// The buffer has 16 bytes whatever capacity is passed, so a write past the stated capacity lands
// in memory the test owns and shows as a changed 0xEE.
TEST_F(Registry, ReadGivesTheExactCountOrZeroWhenTheValueExceedsCapacity) {
    const Bytes stored = {9, 8, 7, 6, 5};
    ASSERT_TRUE(setRaw(HKEY_CURRENT_USER, path_, "v", REG_BINARY, stored));

    struct Case {
        uint32_t capacity, expected;
    };
    // The value has 5 bytes: 16 leaves room, 5 fits exactly, and 4 is one short. The last must
    // give 0 and not a truncated count of 4.
    for (const Case c : {Case{16, 5}, Case{5, 5}, Case{4, 0}}) {
        SCOPED_TRACE(c.capacity);
        Bytes buffer(16, 0xEE);
        const uint32_t n =
            readRegistryValue(HKEY_CURRENT_USER, path_.c_str(), "v", buffer.data(), c.capacity);
        EXPECT_EQ(c.expected, n);
        // With the expected count of 5 the index n stays inside the 16 bytes. A refused read skips
        // these checks, so what it leaves in the buffer is not fixed by this test.
        if (n == stored.size()) {
            EXPECT_EQ(stored, Bytes(buffer.begin(), buffer.begin() + n));
            EXPECT_EQ(0xEE, buffer[n]) << "wrote past the value";
        }
    }
}

TEST_F(Registry, ReadTakesAnyTypeAsRawBytes) {
    const DWORD number = 0x11223344;
    // The length 4 takes in the literal's closing zero, so the stored text is 'a', 'b', 'c', 0 and
    // the expected count is 4, not 3.
    ASSERT_TRUE(setRaw(HKEY_CURRENT_USER, path_, "text", REG_SZ, textBytes(std::string("abc", 4))));
    ASSERT_TRUE(
        setRaw(HKEY_CURRENT_USER, path_, "number", REG_DWORD, bytesOf(&number, sizeof number)));

    uint8_t buffer[8] = {};
    ASSERT_EQ(4u, readRegistryValue(HKEY_CURRENT_USER, path_.c_str(), "text", buffer, 8));
    EXPECT_EQ(textBytes(std::string("abc", 4)), bytesOf(buffer, 4));
    ASSERT_EQ(4u, readRegistryValue(HKEY_CURRENT_USER, path_.c_str(), "number", buffer, 8));
    // The number comes back in memory order, low byte first: 0x11223344 reads as 44 33 22 11. No
    // conversion by type takes place.
    EXPECT_EQ((Bytes{0x44, 0x33, 0x22, 0x11}), bytesOf(buffer, 4));
}

TEST_F(Registry, NullNameReadsAndWritesTheDefaultValue) {
    ASSERT_TRUE(setRaw(HKEY_CURRENT_USER, path_, nullptr, REG_BINARY, textBytes("def")));
    // A second value lies beside the default one, so a null name that was resolved to the wrong
    // value would show, both in the read and after the write.
    ASSERT_TRUE(setRaw(HKEY_CURRENT_USER, path_, "named", REG_BINARY, textBytes("named")));

    char buffer[8] = {};
    ASSERT_EQ(3u, readRegistryValue(HKEY_CURRENT_USER, path_.c_str(), nullptr, buffer, 8));
    // The stored bytes have no closing zero, so the string is built from the count.
    EXPECT_EQ("def", std::string(buffer, 3));

    writeRegistryValue(HKEY_CURRENT_USER, path_.c_str(), nullptr, "new!", 4);
    const RawValue defaultValue = queryRaw(HKEY_CURRENT_USER, path_, nullptr);
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), defaultValue.type);
    EXPECT_EQ(textBytes("new!"), defaultValue.bytes);
    EXPECT_EQ(textBytes("named"), queryRaw(HKEY_CURRENT_USER, path_, "named").bytes);
}

TEST_F(Registry, WriteCreatesMissingParentsAndAlwaysStoresBinary) {
    // SetUp has removed path_, so the write has to create path_, "a" and "b" before it can store
    // anything.
    const std::string deep = path_ + "\\a\\b";
    const Bytes data = {0x00, 0x01, 0xFF};
    writeRegistryValue(HKEY_CURRENT_USER, deep.c_str(), "v", data.data(), 3);
    RawValue written = queryRaw(HKEY_CURRENT_USER, deep, "v");
    ASSERT_TRUE(written.present);
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), written.type);
    EXPECT_EQ(data, written.bytes);

    // An existing value of another type and size is replaced, type included.
    const DWORD number = 7;
    ASSERT_TRUE(setRaw(HKEY_CURRENT_USER, deep, "n", REG_DWORD, bytesOf(&number, sizeof number)));
    // Two bytes replace a four-byte number. The exact comparison below fails if the old length, or
    // any tail of the old value, survives.
    writeRegistryValue(HKEY_CURRENT_USER, deep.c_str(), "n", data.data(), 2);
    written = queryRaw(HKEY_CURRENT_USER, deep, "n");
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), written.type);
    EXPECT_EQ((Bytes{0x00, 0x01}), written.bytes);
}

// ---- The settings store, on the saver's real keys ------------------------------------------

// The saver's keys as the user and the system know them (the test's own names, so that a wrong
// name in the store fails here). They are fixed: ctest runs each test in a process of its own,
// and none at the same time as another test of these keys (their resource lock).
class SaverKeys : public ::testing::Test {
protected:
    // These are the store's real keys, so a run erases whatever the current user and the machine
    // hold under makerKey. The machine-wide half also needs write access to HKEY_LOCAL_MACHINE.
    void SetUp() override { clearKeys(); }
    void TearDown() override { clearKeys(); }

    static void clearKeys() {
        deleteTree(HKEY_CURRENT_USER, external::makerKey);
        deleteTree(HKEY_LOCAL_MACHINE, external::makerKey);
    }
};

// The record starts zeroed, so a field not set here is 0 and whole records can be compared byte by
// byte.
SceneSettings storedFixture(int32_t detail) {
    SceneSettings s{};
    s.count = 7;
    s.shapeIndex = 2;
    s.mixed = 1; // disagrees with shapeIndex: must still be taken as stored
    s.cycleColors = 0;
    s.concentric = 1;
    s.reserved = 0xA5;
    s.size = 0.5f;
    s.velocity = 2.0f;
    s.detail = detail;
    return s;
}

using SettingsStore = SaverKeys;

// What an untouched record holds, so that a read that changed nothing shows.
SceneSettings untouchedRecord() {
    SceneSettings record;
    // Filling by bytes, not by fields, also covers any padding, so the later byte comparison
    // catches a write anywhere in the record.
    std::memset(&record, 0x3C, sizeof record);
    return record;
}

TEST_F(SettingsStore, ReadsA24ByteRecordAsStoredWhateverItsType) {
    const SceneSettings stored = storedFixture(5);
    // The registry does not check a value's size against its type, so 24 bytes can be stored as
    // REG_DWORD or REG_NONE. Each pass overwrites the value of the pass before.
    for (DWORD type : {REG_BINARY, REG_DWORD, REG_NONE}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(setRaw(HKEY_CURRENT_USER, external::settingsKey, external::paramsValue, type,
                           bytesOf(&stored, sizeof stored)));
        SceneSettings record = untouchedRecord();
        ASSERT_TRUE(readStoredRecord(record));
        EXPECT_EQ(bytesOf(&stored, sizeof stored), bytesOf(&record, sizeof record));
        // A value that is unlikely as a default shows that a failed read leaves the caller's
        // variable alone. Callers can therefore set their default first and ignore the result.
        float cpuUsage = 0.9f;
        EXPECT_FALSE(readStoredCpuUsage(cpuUsage)) << "no stored fraction";
        EXPECT_EQ(0.9f, cpuUsage);
    }
}

TEST_F(SettingsStore, IgnoresARecordOfAnyOtherSize) {
    const SceneSettings stored = storedFixture(5);
    Bytes longer = bytesOf(&stored, sizeof stored);
    longer.push_back(0x42);
    // The two lengths lie on either side of the accepted 24: the first 23 bytes of the record, and
    // all 24 with one more byte added. A longer value must not be cut down to fit.
    const Bytes shorter(longer.begin(), longer.begin() + 23);
    const SceneSettings untouched = untouchedRecord();

    for (const Bytes& value : {shorter, longer}) {
        SCOPED_TRACE(value.size());
        ASSERT_TRUE(setRaw(HKEY_CURRENT_USER, external::settingsKey, external::paramsValue,
                           REG_BINARY, value));
        SceneSettings record = untouched;
        EXPECT_FALSE(readStoredRecord(record));
        EXPECT_EQ(bytesOf(&untouched, sizeof untouched), bytesOf(&record, sizeof record));
    }
}

TEST_F(SettingsStore, TakesTheUsageFractionOnlyFromExactlyFourBytes) {
    const float half = 0.5f;
    const double halfDouble = 0.5;
    const Bytes halfBytes = bytesOf(&half, sizeof half);
    struct Case {
        Bytes stored;
        bool read;
        float expected;
    };
    // The sizes are 4, 2 and 8 bytes. The second row keeps the upper half of 0.5f (00 3F), the
    // third holds the same number as a double; neither may be converted or partly copied, so 0.9
    // stays.
    const Case cases[] = {
        {halfBytes, true, 0.5f},
        {Bytes(halfBytes.begin() + 2, halfBytes.end()), false, 0.9f},
        {bytesOf(&halfDouble, sizeof halfDouble), false, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.size());
        ASSERT_TRUE(setRaw(HKEY_CURRENT_USER, external::settingsKey, external::cpuUsageValue,
                           REG_BINARY, c.stored));
        float cpuUsage = 0.9f;
        EXPECT_EQ(c.read, readStoredCpuUsage(cpuUsage));
        EXPECT_EQ(c.expected, cpuUsage);
    }
}

TEST_F(SettingsStore, WithoutTheKeyReadsNothingAndCreatesNoKey) {
    SceneSettings record = untouchedRecord();
    float cpuUsage = 0.9f;
    EXPECT_FALSE(readStoredRecord(record));
    EXPECT_FALSE(readStoredCpuUsage(cpuUsage));
    const SceneSettings untouched = untouchedRecord();
    EXPECT_EQ(bytesOf(&untouched, sizeof untouched), bytesOf(&record, sizeof record));
    EXPECT_EQ(0.9f, cpuUsage);
    // The check is on the maker's key, so even an empty key left by a read that opens with a
    // creating call would be noticed.
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, external::makerKey)) << "reading created a key";
}

TEST_F(SettingsStore, SaveWritesTheRecordsBytesAndTheFractionAsBinary) {
    SceneSettings live = storedFixture(4);
    live.shapeIndex = 9;
    live.mixed = 0;       // disagrees with shapeIndex: saved as it is
    live.reserved = 0x5A; // only a stored record can carry it

    // The keys were cleared in SetUp, so saving has to create them as well as the two values.
    saveSettings(live, 0.25f);

    const RawValue params =
        queryRaw(HKEY_CURRENT_USER, external::settingsKey, external::paramsValue);
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), params.type);
    EXPECT_EQ(bytesOf(&live, sizeof live), params.bytes);
    const float quarter = 0.25f;
    const RawValue usage =
        queryRaw(HKEY_CURRENT_USER, external::settingsKey, external::cpuUsageValue);
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), usage.type);
    EXPECT_EQ(bytesOf(&quarter, sizeof quarter), usage.bytes);
}

// The system's password flag of the 95/98/Me family: in force when stored and not 0, whatever
// its type; a value larger than a 32-bit number is not read.
TEST_F(SettingsStore, ThePasswordFlagIsSetWhenStoredAndNotZero) {
    const DWORD one = 1, zero = 0;
    const uint64_t wide = 1;
    struct Case {
        const char* name;
        bool stored;
        DWORD type;
        Bytes bytes;
        bool set;
    };
    // The text row stores the bytes 31 00, which count as set because they are not all zero. The
    // eight-byte row holds the number 1 and still gives false, since its size rules it out.
    const Case cases[] = {
        {"missing", false, REG_DWORD, {}, false},
        {"zero", true, REG_DWORD, bytesOf(&zero, sizeof zero), false},
        {"one", true, REG_DWORD, bytesOf(&one, sizeof one), true},
        {"one, stored as text", true, REG_SZ, textBytes(std::string("1\0", 2)), true},
        {"eight bytes", true, REG_BINARY, bytesOf(&wide, sizeof wide), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HKEY desktop = nullptr;
        // The call opens the key if it is there and creates it if not. clearKeys deletes only
        // under makerKey, so the one value used here is removed by hand around each row.
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExA(HKEY_CURRENT_USER, external::desktopKey, 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &desktop, nullptr));
        RegDeleteValueA(desktop, external::usePasswordValue);
        if (c.stored)
            RegSetValueExA(desktop, external::usePasswordValue, 0, c.type, c.bytes.data(),
                           static_cast<DWORD>(c.bytes.size()));
        // A failed EXPECT lets the row go on, so the value is still deleted and the handle closed.
        EXPECT_EQ(c.set, saverPasswordFlagSet());
        RegDeleteValueA(desktop, external::usePasswordValue);
        RegCloseKey(desktop);
    }
}

// ---- The contact address ---------------------------------------------------------------------

using ContactAddress = SaverKeys;

TEST_F(ContactAddress, UsesTwoTo80StoredBytesAndOtherwiseSeedsTheBuiltInAddress) {
    enum class Stored { noKey, noValue, value };
    struct Case {
        const char* label;
        Stored stored;
        std::string bytes;
        std::string expectedText;
        bool rewritten;
    };
    const std::string builtIn = builtInContactAddress;
    // These strings probe the upper limit of 80 bytes. With a closing zero, 79 characters come
    // back; 80 characters without one also give 79, the last making way for the terminator. 81
    // bytes are refused even though they end in a zero.
    const std::string b79(79, 'b'), c80(80, 'c');
    // Short values follow long ones, so a text left over from the row before would show.
    const Case cases[] = {
        {"no key", Stored::noKey, "", builtIn, true},
        {"no value", Stored::noValue, "", builtIn, true},
        {"80 bytes with a zero", Stored::value, b79 + '\0', b79, false},
        {"0 bytes", Stored::value, "", builtIn, true},
        {"80 bytes, no zero", Stored::value, c80, std::string(79, 'c'), false},
        {"1 byte", Stored::value, "x", builtIn, true},
        {"80 bytes, no zero, again", Stored::value, c80, std::string(79, 'c'), false},
        {"2 bytes with a zero", Stored::value, std::string("a\0", 2), "a", false},
        {"81 bytes", Stored::value, std::string(80, 'd') + '\0', builtIn, true},
        {"2 bytes, no zero", Stored::value, "ab", "ab", false},
    };
    // The seeded value includes the closing zero, unlike builtIn itself.
    const Bytes seeded = textBytes(builtIn + '\0');

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A row that seeds the address leaves a valid value behind, which would turn the next row
        // into a different case.
        clearKeys();
        // deleteTree reports no failure, so a key that could not be removed is caught here.
        ASSERT_FALSE(keyExists(HKEY_LOCAL_MACHINE, external::makerKey));
        // An unrelated value makes the key exist while its default value stays absent.
        if (c.stored == Stored::noValue) {
            ASSERT_TRUE(
                setRaw(HKEY_LOCAL_MACHINE, external::makerKey, "unrelated", REG_BINARY, {1}));
        }
        if (c.stored == Stored::value) {
            ASSERT_TRUE(setRaw(HKEY_LOCAL_MACHINE, external::makerKey, nullptr, REG_BINARY,
                               textBytes(c.bytes)));
        }

        EXPECT_EQ(c.expectedText, std::string(loadContactAddress()));

        const RawValue after = queryRaw(HKEY_LOCAL_MACHINE, external::makerKey, nullptr);
        ASSERT_TRUE(after.present);
        EXPECT_EQ(static_cast<DWORD>(REG_BINARY), after.type);
        // A usable value must stay as it was stored: the 80 bytes of 'c' are still 80 in the
        // registry although the returned text has 79.
        EXPECT_EQ(c.rewritten ? seeded : textBytes(c.bytes), after.bytes);
    }
}

} // namespace
