// A dbus-daemon of its own for a test, so it never touches the user's session bus, and a helper that
// serves a connection from a thread of its own (the panel's or the desktop's side of a test).
#pragma once

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <systemd/sd-bus.h>
#include <thread>

class PrivateBus {
public:
    PrivateBus() {
        FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        char address[512] = {}, pid[32] = {};
        if (out && std::fgets(address, sizeof(address), out) && std::fgets(pid, sizeof(pid), out)) {
            m_address = address;
            m_address.erase(m_address.find_last_not_of("\n") + 1);
            m_pid = std::atoi(pid);
        }
        if (out) pclose(out);
        if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) m_old = old;
        setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
    }
    ~PrivateBus() {
        if (m_pid > 0) kill(m_pid, SIGTERM);
        if (m_old.empty())
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            setenv("DBUS_SESSION_BUS_ADDRESS", m_old.c_str(), 1);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    bool Running() const { return m_pid > 0 && !m_address.empty(); }

private:
    std::string m_address, m_old;
    int m_pid = 0;
};

// A connection to the test's bus whose messages a thread of its own handles until destruction.
// `Setup` runs on the calling thread before the thread starts (export objects, request names).
class BusService {
public:
    explicit BusService(const std::function<bool(sd_bus*)>& setup) {
        if (sd_bus_open_user(&m_bus) < 0) {
            m_bus = nullptr;
            return;
        }
        m_ready = setup(m_bus);
        m_thread = std::thread([this] {
            while (!m_stop) {
                while (sd_bus_process(m_bus, nullptr) > 0) {
                }
                sd_bus_wait(m_bus, 50000);
            }
        });
    }
    ~BusService() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_bus) sd_bus_flush_close_unref(m_bus);
    }
    BusService(const BusService&) = delete;
    BusService& operator=(const BusService&) = delete;
    bool Ready() const { return m_bus && m_ready; }
    sd_bus* Bus() const { return m_bus; }

private:
    sd_bus* m_bus = nullptr;
    bool m_ready = false;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};
