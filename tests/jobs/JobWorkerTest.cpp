// The worker's order and drop rules, and its queues across threads.
#include "jobs/JobWorker.h"
#include "jobs/JobCodes.h"
#include "jobs/JobQueue.h"
#include "link/PacingClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class FakeRunner final : public IJobRunner {
public:
    bool DeviceJobsAllowed() override { return m_keyboard; }
    bool RunJob(int code) override {
        m_log.push_back("job " + std::to_string(code));
        return true;
    }
    void PlayMacro(int macroId) override { m_log.push_back("macro " + std::to_string(macroId)); }
    bool m_keyboard = false;
    std::vector<std::string> m_log;
};

class FakeFrontEnd final : public IWorkerFrontEnd {
public:
    void EnableWindow(bool enabled) override { m_log.push_back(enabled ? "enable" : "disable"); }
    void CloseWaitDialog() override { m_log.push_back("close wait"); }
    void JobFinished(int code, JobOutcome outcome) override {
        const char* names[] = {"done", "failed", "dropped"};
        m_log.push_back(std::to_string(code) + " " + names[static_cast<int>(outcome)]);
    }
    std::vector<std::string> m_log;
};

// A worker over fakes on virtual time, with the keyboard connected or not.
struct WorkerRig {
    explicit WorkerRig(bool keyboard) { runner.m_keyboard = keyboard; }
    JobQueue queue;
    FakeRunner runner;
    FakeFrontEnd frontEnd;
    VirtualPacingClock clock;
    JobWorker worker{queue, runner, frontEnd, &clock};
};

// Catches device jobs running (or write jobs leaving the wait dialog open) with no keyboard, and
// the scans or program update being dropped.
TEST(JobWorker, WithoutKeyboardOnlyScansAndProgramJobsRun) {
    WorkerRig rig(false);
    auto& [queue, runner, frontEnd, clock, worker] = rig;
    for (int code : {4, 5, 6, 7, 8, 10, 13, 15, 1, 2, 3, 12, 14})
        queue.PushJob(code);
    while (!queue.JobsEmpty())
        worker.RunOnce();
    EXPECT_EQ(runner.m_log, (std::vector<std::string>{"job 1", "job 2", "job 3", "job 12", "job 14"}));
    const std::vector<std::string> expected = {
        "4 dropped",  "5 dropped", "close wait", "6 dropped",  "close wait", "7 dropped",
        "close wait", "8 dropped", "close wait", "10 dropped", "13 dropped", "15 dropped",
        "1 done",     "2 done",    "3 done",     "12 done",    "14 done"};
    EXPECT_EQ(frontEnd.m_log, expected);
    EXPECT_EQ(clock.Now(), 0us) << "no pause after a job that did not run";
}

// Catches a device job running with the window enabled, the wait dialog staying open, the pause
// after a write being skipped, or more than one job or macro taken per pass.
TEST(JobWorker, DeviceJobsRunDisabledOneJobAndOneMacroPerPass) {
    WorkerRig rig(true);
    auto& [queue, runner, frontEnd, clock, worker] = rig;
    queue.PushMacro(9);
    queue.PushMacro(10);
    queue.PushJob(JOB_WRITE_PROFILE);
    queue.PushJob(JOB_READ_DEVICE);
    worker.RunOnce();
    EXPECT_EQ(runner.m_log, (std::vector<std::string>{"job 6", "macro 9"}));
    EXPECT_EQ(frontEnd.m_log, (std::vector<std::string>{"disable", "close wait", "enable", "6 done"}));
    EXPECT_EQ(clock.Now(), 100ms);
    worker.RunOnce();
    EXPECT_EQ(runner.m_log.back(), "macro 10");
    EXPECT_EQ(frontEnd.m_log.back(), "5 done");
    EXPECT_EQ(clock.Now(), 100ms) << "a read is no write: no pause";
}

// Catches lost or reordered jobs and macros when several threads queue them while the worker runs,
// and a worker that cannot be stopped while it waits for work.
TEST(JobWorker, QueuesAreSafeAcrossThreads) {
    WorkerRig rig(true);
    auto& [queue, runner, frontEnd, clock, worker] = rig;
    ASSERT_TRUE(worker.StartWorker());
    EXPECT_FALSE(worker.StartWorker());
    constexpr int kPerThread = 200;
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&rig, t] {
            for (int i = 0; i < kPerThread; ++i) {
                rig.queue.PushMacro(t * 1000 + i);
                if (i % 50 == 0) rig.queue.PushJob(JOB_SELECT_DEVICE);
            }
        });
    for (std::thread& p : producers)
        p.join();
    ASSERT_TRUE(queue.WaitUntilIdle(10s));
    worker.Stop();
    EXPECT_FALSE(worker.IsRunning());
    std::vector<int> last(4, -1);
    int macros = 0;
    for (const std::string& entry : runner.m_log) {
        if (!entry.starts_with("macro ")) continue;
        const int id = std::stoi(entry.substr(6));
        EXPECT_GT(id % 1000, last[id / 1000]) << "macros of one producer played out of order";
        last[id / 1000] = id % 1000;
        ++macros;
    }
    EXPECT_EQ(macros, 4 * kPerThread);
    EXPECT_EQ(std::count(runner.m_log.begin(), runner.m_log.end(), "job 4"), 16);
}

// Catches a lighting change skipping its upload because a job that already started still sits at the front.
TEST(JobQueue, AStartedJobIsNoLongerWaiting) {
    JobQueue queue;
    queue.PushJob(JOB_WRITE_LIGHTING);
    EXPECT_TRUE(queue.HasWaitingJob(JOB_WRITE_LIGHTING));
    queue.MarkFrontRunning();
    EXPECT_FALSE(queue.HasWaitingJob(JOB_WRITE_LIGHTING));
    queue.PushJob(JOB_WRITE_LIGHTING);
    EXPECT_TRUE(queue.HasWaitingJob(JOB_WRITE_LIGHTING));
    queue.PopJob();
    EXPECT_TRUE(queue.HasWaitingJob(JOB_WRITE_LIGHTING)) << "the second one has not started";
    EXPECT_FALSE(queue.HasWaitingJob(JOB_WRITE_KEY_COLOURS));
}

} // namespace
