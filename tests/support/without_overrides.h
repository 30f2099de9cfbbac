// Looks at files as a user the permission bits grant nothing beyond them: root gives up its file-system
// identity for the scope, and with it every override of those bits, on the calling thread only; any
// other user stays who they are and is refused by the bits alike.
#pragma once

namespace kestrum::test {

class WithoutOverrides {
public:
    WithoutOverrides();
    ~WithoutOverrides();
    WithoutOverrides(const WithoutOverrides&) = delete;
    WithoutOverrides& operator=(const WithoutOverrides&) = delete;

private:
    bool changed_ = false;
};

} // namespace kestrum::test
