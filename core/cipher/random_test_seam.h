// Tests only (kestrum_core_cipher_test_seam, never part of a program): reads and replaces the
// state of the random stream so that tests can start it from known words.
#pragma once

#include "core/cipher/random_state.h"

namespace kestrum::core::test {

using random_detail::RandomGeneratorState;

[[nodiscard]] RandomGeneratorState ReadRandomGeneratorState();
// RandomGeneratorState{} is the unseeded start state of a process.
void SetRandomGeneratorState(const RandomGeneratorState& state);

} // namespace kestrum::core::test
