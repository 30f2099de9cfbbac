// The threads of a job pool: started as many as the system gives, up to a count, and joined.
#pragma once

#include <system_error>
#include <thread>
#include <vector>

namespace kestrum::core::zip {

// Starts up to `count` threads running `work`; false when not one could start.
template <typename Work>
[[nodiscard]] bool StartPoolThreads(std::vector<std::thread>& threads, unsigned count, Work work) {
    for (unsigned i = 0; i < count; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    return !threads.empty();
}

inline void JoinPoolThreads(std::vector<std::thread>& threads) {
    for (std::thread& thread : threads) {
        thread.join();
    }
}

} // namespace kestrum::core::zip
