// A logout during a run that holds termination back: the run finishes its step, then the signal ends
// the process as it would have.
#include "platform/deferred_termination.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrum::platform {
namespace {

TEST(DeferredTermination, TheSignalWaitsForTheEndOfTheStepAndThenEndsTheProcess) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        int finished[2];
        ASSERT_EQ(::pipe(finished), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            {
                const DeferredTermination step;
                ::raise(signal);
                [[maybe_unused]] const ssize_t written = ::write(finished[1], "x", 1);
            }
            ::_exit(0);
        }
        ::close(finished[1]);
        char mark = 0;
        EXPECT_EQ(::read(finished[0], &mark, 1), 1) << "the step was cut short";
        ::close(finished[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);
    }
}

} // namespace
} // namespace kestrum::platform
