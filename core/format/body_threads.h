// BodyThreads: a few threads that share the work on one buffer of a body with the caller, for the
// steps that have no order among their parts (CBC decryption, un-whitening). Small bodies use none.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrum::core::detail {

class BodyThreads {
public:
    // Up to `helpers` threads besides the caller; a thread that cannot start leaves its share to
    // the others, so the work is done either way.
    explicit BodyThreads(unsigned helpers);
    ~BodyThreads();
    BodyThreads(const BodyThreads&) = delete;
    BodyThreads& operator=(const BodyThreads&) = delete;

    // Runs job(share) once for every share 0 .. shares() - 1, share 0 on the caller, and returns
    // when all of them have run.
    void RunShares(const std::function<void(unsigned share)>& job);
    [[nodiscard]] unsigned shares() const { return static_cast<unsigned>(helpers_.size()) + 1; }

    // Helpers for a body of `bodyBytes`: none below two shares' worth, else one per further core,
    // at most three.
    [[nodiscard]] static unsigned HelpersFor(std::uint64_t bodyBytes);
    static constexpr std::uint64_t kShareBytes = std::uint64_t{1} << 20;
    static constexpr unsigned kMostShares = 4;

private:
    void Help(unsigned share);

    std::mutex mutex_;
    std::condition_variable started_;
    std::condition_variable finished_;
    const std::function<void(unsigned)>* job_ = nullptr;
    std::uint64_t round_ = 0;
    unsigned running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> helpers_;
};

} // namespace kestrum::core::detail
