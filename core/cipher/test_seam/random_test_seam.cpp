#include "core/cipher/random_test_seam.h"

namespace kestrum::core::test {

RandomGeneratorState ReadRandomGeneratorState() {
    return detail::ProcessRandomState();
}

void SetRandomGeneratorState(const RandomGeneratorState& state) {
    detail::ProcessRandomState() = state;
}

} // namespace kestrum::core::test
