// Every test of this program starts as a fresh molvanectl process would: the commands share the process's
// emulated keyboard, link and database, so what one test leaves connected or open must not reach the next.
#include <gtest/gtest.h>

#include "link/DeviceLink.h"
#include "platform/Folders.h"
#include "sim/SimulatedKeyboard.h"
#include "store/ProfileDatabase.h"

namespace {

class CleanStart : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        StopSimulatedKeyboard();
        DeviceLink::Instance().SetPacingClock(nullptr);
        (void)GetProfileDatabase().Close();
        SetModuleFolder("");
    }
};

// Registered before main runs the tests; gtest owns the listener from here on.
const bool g_registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CleanStart);
    return true;
}();

} // namespace
