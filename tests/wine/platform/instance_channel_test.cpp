// The name of the pipe on which the running shell hears a second start: the identifier and
// the whole name of the user, as the system reports it for the process.

#include "support.h"

namespace orvanta::platform {
namespace {

using namespace testing;

TEST(InstanceChannel, NamedAfterTheIdentifierAndTheWholeUserName) {
    // The same account as Windows (and Wine) tells it to every program in its environment.
    std::wstring user(256, L'\0');
    user.resize(GetEnvironmentVariableW(L"USERNAME", user.data(), static_cast<DWORD>(user.size())));
    ASSERT_FALSE(user.empty());
    std::string plain;
    for (const wchar_t c : user) {
        const bool keep = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                          c == L'-' || c == L'.';
        plain.push_back(keep ? static_cast<char>(c) : '_');
    }
    EXPECT_EQ(instance_channel_name("app.orvanta.desktop"), "app.orvanta.desktop.handover-" + plain);
}

}  // namespace
}  // namespace orvanta::platform
