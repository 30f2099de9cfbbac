// Where the member-key dialogs send a key: Default grpPos, shared by both dialogs.
#pragma once

namespace kestrum::app {

enum MemberKeyOutput : int {
    kOutputDesktop = 0,
    kOutputMail = 1,
};

// grpPos: absent or 0 is the Desktop, any other value the e-mail.
int ReadMemberKeyOutput();
// Written as 0 or 1.
void WriteMemberKeyOutput(int output);

} // namespace kestrum::app
