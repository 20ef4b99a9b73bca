// The switcher's thread blocks in poll on the source and a stop eventfd: no timer, no wake-up
// while the focus stays where it is. Only a source whose connection died is waited for on a timer.
#include "keys/FocusProfileSwitcher.h"

#include "keys/ProfilePrograms.h"
#include "store/ProfileDatabase.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

FocusProfileSwitcher::FocusProfileSwitcher(ProfileDatabase& db, std::function<void(int profileId)> follow)
    : m_db(db), m_follow(std::move(follow)) {}

FocusProfileSwitcher::~FocusProfileSwitcher() {
    Stop();
}

bool FocusProfileSwitcher::Start(const Opener& open, std::string& whyNot) {
    Stop();
    m_open = open;
    m_source = Open(whyNot);
    if (!m_source) return false;
    m_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_stopFd < 0) {
        whyNot = "no eventfd to end the focus thread with";
        m_source.reset();
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(m_nameLock);
        m_name = m_source->Name();
    }
    OnFocusChanged(m_source->Current());
    m_thread = std::thread([this] { Run(); });
    return true;
}

void FocusProfileSwitcher::Stop() {
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        (void)!write(m_stopFd, &one, sizeof one);
        m_thread.join();
    }
    if (m_stopFd >= 0) close(m_stopFd);
    m_stopFd = -1;
    m_source.reset();
    std::lock_guard<std::mutex> guard(m_nameLock);
    m_name.clear();
}

std::unique_ptr<IFocusSource> FocusProfileSwitcher::Open(std::string& whyNot) {
    return m_open([this](const FocusedProgram& program) { OnFocusChanged(program); }, whyNot);
}

std::string FocusProfileSwitcher::SourceName() const {
    std::lock_guard<std::mutex> guard(m_nameLock);
    return m_name;
}

void FocusProfileSwitcher::OnFocusChanged(const FocusedProgram& program) {
    // The lists are read on every change, so an edit applies from the next focus change on; one
    // small query, far cheaper than the change itself.
    std::vector<ProfileRecord> profiles;
    m_db.LoadProfiles(profiles);
    const int profile = ProfileForProgram(profiles, program);
    if (m_profile.exchange(profile) == profile) return;
    if (m_follow) m_follow(profile);
}

void FocusProfileSwitcher::Run() {
    std::chrono::milliseconds retry = kFirstRetry; // until the lost source's next opening
    for (;;) {
        pollfd fds[2] = {{m_stopFd, POLLIN, 0}, {m_source ? m_source->Fd() : -1, POLLIN, 0}};
        const int ready = poll(fds, 2, m_source ? -1 : static_cast<int>(retry.count()));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents) return;
        if (m_source) {
            // A hung-up fd stays readable: a source that still claimed to live would be polled in a spin.
            if (fds[1].revents == 0 ||
                (m_source->Dispatch() && !(fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))))
                continue;
            // The desktop went away: no key may stay under the mapping of a program that is gone, so
            // the profile selected by hand applies again before anything else.
            OnFocusChanged(FocusedProgram{});
            m_source.reset();
            retry = kFirstRetry;
        } else if (ready == 0) {
            std::string whyNot;
            m_source = Open(whyNot);
            if (m_source) {
                OnFocusChanged(m_source->Current());
                std::lock_guard<std::mutex> guard(m_nameLock);
                m_name = m_source->Name();
            } else {
                retry = std::min(retry * 2, kLastRetry);
            }
        }
    }
}
