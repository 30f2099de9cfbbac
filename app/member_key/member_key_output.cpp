#include "app/member_key/member_key_output.h"

#include "platform/profile.h"

namespace kestrum::app {

namespace {

constexpr char16_t kSection[] = u"Default";
constexpr char16_t kValue[] = u"grpPos";

} // namespace

int ReadMemberKeyOutput() {
    return platform::GetProfileInt(kSection, kValue, kOutputDesktop) != kOutputDesktop ? kOutputMail : kOutputDesktop;
}

void WriteMemberKeyOutput(int output) {
    // A choice not saved only means the next run offers the previous output.
    (void)platform::WriteProfileInt(kSection, kValue, output == kOutputDesktop ? kOutputDesktop : kOutputMail);
}

} // namespace kestrum::app
