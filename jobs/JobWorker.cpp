// The job loop of the worker thread.
#include "jobs/JobWorker.h"

#include "jobs/JobCodes.h"
#include "jobs/JobQueue.h"
#include "link/PacingClock.h"

// With no clock given, the shared steady clock is used. The clock is held by reference and must
// outlive the worker.
JobWorker::JobWorker(JobQueue& queue, IJobRunner& runner, IWorkerFrontEnd& frontEnd, PacingClock* clock)
    : m_queue(queue), m_runner(runner), m_frontEnd(frontEnd),
      m_clock(clock ? *clock : SteadyPacingClock::Shared()) {}

// Stop runs here, while the queue and runner DoWork uses still exist; the base destructor would
// run only after they are gone.
JobWorker::~JobWorker() {
    Stop();
}

// Clears an Interrupt left by an earlier Stop. Without this, every WaitForWork would return false
// at once and no work would run.
bool JobWorker::StartWorker() {
    m_queue.Resume();
    return Start();
}

void JobWorker::DoWork() {
    if (m_queue.WaitForWork()) RunOnce();
}

void JobWorker::WakeUp() {
    m_queue.Interrupt();
}

// One pass runs at most one job, one macro and one key action, in that order. It is marked busy
// throughout, so WaitUntilIdle cannot return in the middle of a pass.
void JobWorker::RunOnce() {
    m_queue.SetBusy(true);
    if (const std::optional<int> code = m_queue.FrontJob()) RunFrontJob(*code);
    if (const std::optional<int> macro = m_queue.PopMacro()) m_runner.PlayMacro(*macro);
    if (const std::optional<QueuedKeyAction> action = m_queue.PopKeyAction())
        m_runner.CarryOutKeyAction(*action);
    m_queue.SetBusy(false);
}

// Scans and the program's own update jobs run even when device jobs are not allowed.
void JobWorker::RunFrontJob(int code) {
    if (RunsWithoutKeyboard(code)) {
        m_queue.MarkFrontRunning();
        const bool ok = m_runner.RunJob(code);
        m_queue.PopJob();
        m_frontEnd.JobFinished(code, ok ? JobOutcome::Done : JobOutcome::Failed);
        return;
    }
    if (!m_runner.DeviceJobsAllowed()) {
        m_queue.PopJob();
        // The page opened the wait dialog for this write; with the job gone nothing else would close it.
        if (IsWriteJob(code)) m_frontEnd.CloseWaitDialog();
        m_frontEnd.JobFinished(code, JobOutcome::Dropped);
        return;
    }
    const bool noticed = !RunsUnnoticed(code);
    if (noticed) m_frontEnd.EnableWindow(false);
    m_queue.MarkFrontRunning();
    const bool ok = m_runner.RunJob(code);
    if (IsWriteJob(code)) {
        m_frontEnd.CloseWaitDialog();
        // The pause comes before the window is re-enabled and the job is popped, so the next job
        // and any WaitUntilIdle caller wait for it too.
        m_clock.Sleep(kAfterWritePause);
    }
    if (noticed) m_frontEnd.EnableWindow(true);
    m_queue.PopJob();
    m_frontEnd.JobFinished(code, ok ? JobOutcome::Done : JobOutcome::Failed);
}
