/*
 * Reads and replaces the whole process random state by copying it through ProcessRandomState.
 */
#include "core/cipher/random_test_seam.h"

namespace kestrum::core::test {

RandomGeneratorState ReadRandomGeneratorState() {
    return random_detail::ProcessRandomState();
}

void SetRandomGeneratorState(const RandomGeneratorState& state) {
    random_detail::ProcessRandomState() = state;
}

} // namespace kestrum::core::test
