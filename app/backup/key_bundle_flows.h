// The two key-bundle flows of the backup dialogs: making a bundle of chosen groups and loading one in
// place of every group.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

class QWidget;

namespace kestrum::app {

// True when the password is made only of key-text symbols (0-9, A-Z, a-z) up to its zero byte: any
// other character adds nothing to the bundle's key.
bool IsKeyTextPassword(std::string_view password);

// Bundles the groups of these groupSlots, in this order, under a backup password the user sets, into a
// file the user chooses. Every outcome is shown, with `owner` as the parent of the messages.
void MakeKeyBundle(QWidget* owner, const std::vector<std::size_t>& groupSlots);

// After the warning, a file and its password: the bundle's groups replace every group of the table.
// True only when they did and the key store holds them; every outcome is shown.
bool LoadKeyBundle(QWidget* owner);

} // namespace kestrum::app
