// The notification-area icon against a private session bus, with a small watcher written here.
#include "ui/StatusNotifierTray.h"

#include "tests/ui/PrivateBus.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>

namespace {

// The panel's side: owns the watcher name and records which items registered.
class TestWatcher {
public:
    TestWatcher()
        : m_service([this](sd_bus* bus) {
              static const sd_bus_vtable table[] = {
                  SD_BUS_VTABLE_START(0),
                  SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", Register, SD_BUS_VTABLE_UNPRIVILEGED),
                  SD_BUS_VTABLE_END,
              };
              return sd_bus_add_object_vtable(bus, nullptr, "/StatusNotifierWatcher",
                                              "org.kde.StatusNotifierWatcher", table, this) >= 0 &&
                     sd_bus_request_name(bus, "org.kde.StatusNotifierWatcher", 0) >= 0;
          }) {}
    std::string Registered() {
        std::lock_guard lock(m_mutex);
        return m_registered;
    }

private:
    static int Register(sd_bus_message* m, void* self, sd_bus_error*) {
        const char* name = "";
        sd_bus_message_read(m, "s", &name);
        auto* watcher = static_cast<TestWatcher*>(self);
        std::lock_guard lock(watcher->m_mutex);
        watcher->m_registered = name;
        return sd_bus_reply_method_return(m, "");
    }

    std::mutex m_mutex;
    std::string m_registered;
    BusService m_service; // last: its thread stops before the members it touches go
};

struct Counts {
    std::atomic<int> activate{0}, closeBehaviour{0}, quit{0};
};

StatusNotifierTray::Actions Record(Counts& counts) {
    return {[&counts] { ++counts.activate; }, [&counts] { ++counts.closeBehaviour; },
            [&counts] { ++counts.quit; }};
}

StatusNotifierTray::Captions TwoCaptions() {
    return [] { return std::vector<std::string>{"Close behaviour", "Quit"}; };
}

} // namespace

// Catches an icon that never reaches the panel, a click that does not bring the window back, or a menu
// whose items are missing or do the wrong thing.
TEST(StatusNotifierTray, RegistersAndAnswersThePanel) {
    PrivateBus bus;
    ASSERT_TRUE(bus.Running());
    TestWatcher watcher;
    Counts counts;
    StatusNotifierTray tray;
    ASSERT_TRUE(tray.Start("Molvane", "", Record(counts), TwoCaptions()));
    EXPECT_EQ(watcher.Registered().rfind("org.kde.StatusNotifierItem-", 0), 0u) << watcher.Registered();
    // The item answers from a thread of its own here, as the window's loop does in the program.
    std::atomic<bool> stop{false};
    std::thread loop([&] {
        while (!stop) {
            pollfd ready{tray.Fd(), POLLIN, 0};
            if (poll(&ready, 1, 20) > 0) tray.Process();
        }
    });

    sd_bus* panel = nullptr;
    ASSERT_GE(sd_bus_open_user(&panel), 0);
    const std::string item = watcher.Registered();
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ASSERT_GE(sd_bus_call_method(panel, item.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                                 "Activate", &error, nullptr, "ii", 0, 0),
              0)
        << error.message;
    EXPECT_EQ(counts.activate, 1);

    sd_bus_message* property = nullptr;
    ASSERT_GE(sd_bus_get_property(panel, item.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                                  "Menu", &error, &property, "o"),
              0)
        << error.message;
    const char* path = "";
    ASSERT_GE(sd_bus_message_read(property, "o", &path), 0);
    const std::string menuPath = path;
    const char* menu = menuPath.c_str();
    sd_bus_message_unref(property);
    sd_bus_message* layout = nullptr;
    ASSERT_GE(sd_bus_call_method(panel, item.c_str(), menu, "com.canonical.dbusmenu", "GetLayout", &error,
                                 &layout, "iias", 0, -1, 0),
              0)
        << error.message;
    // The root holds the two items.
    uint32_t revision = 0;
    int root = -1, children = 0;
    ASSERT_GE(sd_bus_message_read(layout, "u", &revision), 0);
    ASSERT_GE(sd_bus_message_enter_container(layout, 'r', "ia{sv}av"), 0);
    ASSERT_GE(sd_bus_message_read(layout, "i", &root), 0);
    ASSERT_GE(sd_bus_message_skip(layout, "a{sv}"), 0);
    ASSERT_GE(sd_bus_message_enter_container(layout, 'a', "v"), 0);
    while (sd_bus_message_skip(layout, "v") > 0)
        ++children;
    EXPECT_EQ(root, 0);
    EXPECT_EQ(children, 2);
    sd_bus_message_unref(layout);

    for (const auto& [id, field] : {std::pair{1, &Counts::closeBehaviour}, {2, &Counts::quit}}) {
        ASSERT_GE(sd_bus_call_method(panel, item.c_str(), menu, "com.canonical.dbusmenu", "Event", &error,
                                     nullptr, "isvu", id, "clicked", "s", "", 0u),
                  0)
            << error.message;
        EXPECT_EQ(counts.*field, 1) << "item " << id;
    }
    for (int id : {1, 2}) {
        sd_bus_message* reply = nullptr;
        ASSERT_GE(sd_bus_call_method(panel, item.c_str(), menu, "com.canonical.dbusmenu", "GetProperty",
                                     &error, &reply, "is", id, "label"),
                  0);
        const char* label = "";
        ASSERT_GE(sd_bus_message_read(reply, "v", "s", &label), 0);
        EXPECT_STREQ(label, id == 1 ? "Close behaviour" : "Quit");
        sd_bus_message_unref(reply);
    }
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(panel);
    stop = true;
    loop.join();
}

// Catches the program hiding its window where no panel could show the icon to bring it back, a panel
// started after the program never getting the icon, and a panel that went away still counted on.
TEST(StatusNotifierTray, WithoutWatcherOrBusThereIsNoTray) {
    Counts counts;
    {
        PrivateBus bus;
        ASSERT_TRUE(bus.Running());
        StatusNotifierTray tray;
        EXPECT_FALSE(tray.Start("Molvane", "", Record(counts), TwoCaptions()));
        EXPECT_FALSE(tray.Available());
        ASSERT_GE(tray.Fd(), 0) << "the bus stays watched for a panel that starts later";
        // The loop's side: handle the bus whenever it is readable, until `done` or a time limit.
        auto processUntil = [&tray](const std::function<bool()>& done) {
            for (int i = 0; i < 500 && !done(); ++i) {
                pollfd ready{tray.Fd(), POLLIN, 0};
                if (poll(&ready, 1, 10) > 0) tray.Process();
            }
            return done();
        };
        auto watcher = std::make_unique<TestWatcher>();
        EXPECT_TRUE(processUntil([&] { return tray.Available(); }));
        EXPECT_EQ(watcher->Registered().rfind("org.kde.StatusNotifierItem-", 0), 0u) << watcher->Registered();
        watcher.reset();
        EXPECT_TRUE(processUntil([&] { return !tray.Available(); }));
    }
    const std::string old =
        std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    StatusNotifierTray tray;
    EXPECT_FALSE(tray.Start("Molvane", "", Record(counts), TwoCaptions()));
    if (old.empty())
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        setenv("DBUS_SESSION_BUS_ADDRESS", old.c_str(), 1);
}
