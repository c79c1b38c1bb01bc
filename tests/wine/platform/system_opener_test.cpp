// The Windows opener through the real path: ShellExecuteExW looks the scheme up in the
// registry and starts its handler, here the stand-in, registered for a scheme of the tests'
// own.

#include "support.h"

#include "platform/windows/handler_address.h"

namespace orvanta::platform {
namespace {

using namespace testing;

constexpr wchar_t SCHEME[] = L"x-orvanta-test";

class SystemOpenerTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        log_ = root_ / "opened.log";
        ASSERT_TRUE(SetEnvironmentVariableW(L"ORVANTA_STANDIN_LOG", log_.c_str()));
        // For the current user, as Windows lets a user without administrator rights register
        // a handler. Wine 8.0 differs: ShellExecuteExW there does not look at the current
        // user's classes (a scheme registered only there fails with "Invalid name."), so under
        // Wine the scheme is registered for the machine as well, as the installer does.
        registered_.push_back(HKEY_CURRENT_USER);
        if (wine_version()) registered_.push_back(HKEY_LOCAL_MACHINE);
        for (HKEY root : registered_) {
            ASSERT_TRUE(set_value(root, key(), nullptr, L"URL:Orvanta test"));
            ASSERT_TRUE(set_value(root, key(), L"URL Protocol", L""));
            ASSERT_TRUE(set_value(root, key() + L"\\shell\\open\\command", nullptr,
                                  L"\"" + standin_path().wstring() + L"\" \"%1\""));
        }
    }
    void TearDown() override {
        for (HKEY root : registered_) RegDeleteTreeW(root, key().c_str());
        TempFolderTest::TearDown();
    }

    static std::wstring key() { return std::wstring(L"Software\\Classes\\") + SCHEME; }

    static bool set_value(HKEY root, const std::wstring& subkey, const wchar_t* name, const std::wstring& value) {
        HKEY handle = nullptr;
        if (RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                            nullptr) != ERROR_SUCCESS) {
            return false;
        }
        const LSTATUS status =
            RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(handle);
        return status == ERROR_SUCCESS;
    }

    fs::path log_;
    std::vector<HKEY> registered_;
    std::unique_ptr<toolkit::Opener> opener_ = make_system_opener();
};

TEST_F(SystemOpenerTest, TheHandlerGetsTheAddressAsOneArgument) {
    const std::string scheme = narrow(SCHEME);
    const std::vector<std::string> addresses = {
        scheme + "://projeler/42?tab=notlar\xC4\xB1&b=%20c#frag",
        scheme + ":\" --new-window \"x@y.z",
        scheme + ":+90 555\t111",
        scheme + ":a?x=^&y=|&z=<>",
        // A long address arrives whole: on Windows the longest the opener hands on. Wine 8.0
        // differs: its ShellExecuteExW builds the handler's command line in a buffer of 1024
        // characters on the stack; an address that makes that line any longer fails ("Invalid
        // parameter.") or, a few characters on, overruns the buffer and ends the process.
        scheme + ":" + std::string((wine_version() ? 900 : MAX_HANDLER_ADDRESS_UNITS) - scheme.size() - 1, 'a'),
    };
    std::vector<std::vector<std::string>> expected;
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address.substr(0, 60));
        const Status status = opener_->open_with_default_handler(address);
        ASSERT_TRUE(status.ok()) << status.error().description;
        // One start each, one after the other, so that the records come in this order.
        ASSERT_EQ(recorded(log_, expected.size() + 1).size(), expected.size() + 1);
        expected.push_back({*handler_address(address)});
    }
    EXPECT_EQ(recorded(log_, expected.size()), expected);
}

TEST_F(SystemOpenerTest, WhatCannotBeHandedOnIsAFailureAndStartsNothing) {
    const std::string too_long = narrow(SCHEME) + ":" + std::string(MAX_HANDLER_ADDRESS_UNITS, 'a');
    for (const std::string& address : {std::string("x-orvanta-unregistered:a"), too_long}) {
        SCOPED_TRACE(address.substr(0, 40));
        const Status status = opener_->open_with_default_handler(address);
        ASSERT_FALSE(status.ok());
        EXPECT_FALSE(status.error().description.empty());
    }
    EXPECT_TRUE(recorded(log_, 1, std::chrono::milliseconds(500)).empty());
}

TEST_F(SystemOpenerTest, RevealOfMissingFilesFailsNamingThem) {
    const std::string missing = (root_ / "gone.csv").string();
    std::optional<Status> outcome;
    opener_->reveal_in_folder({missing}, [&outcome](const Status& status) { outcome = status; });
    ASSERT_TRUE(outcome.has_value()) << "no answer";
    ASSERT_FALSE(outcome->ok());
    EXPECT_EQ(outcome->error().description.rfind(missing + ": ", 0), 0u) << outcome->error().description;
}

}  // namespace
}  // namespace orvanta::platform
