// The switcher's thread blocks in poll on the source and a stop eventfd: no timer, no wake-up
// while the focus stays where it is.
#include "keys/FocusProfileSwitcher.h"

#include "keys/ProfilePrograms.h"
#include "store/ProfileDatabase.h"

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
    m_source = open([this](const FocusedProgram& program) { OnFocusChanged(program); }, whyNot);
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
    pollfd fds[2] = {{m_source->Fd(), POLLIN, 0}, {m_stopFd, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        // The desktop went away: the focus can no longer be followed, and the profile selected by
        // hand applies again.
        if (fds[0].revents && !m_source->Dispatch()) {
            OnFocusChanged(FocusedProgram{});
            return;
        }
    }
}
