// molvanectl remap as a whole on the emulated keyboard: its input node is a pair of pipes made anew at
// each plug, announced and withdrawn by the emulator's plug events as udev would announce a real one.
#include "app/KeyboardCtlController.h"
#include "ctl/MolvaneCtl.h"
#include "keys/KeyboardNodeFinder.h"
#include "keys/VHidev.h"
#include "platform/Folders.h"
#include "sim/KeyboardEmulator.h"
#include "sim/SimulatedKeyboard.h"
#include "tests/keys/FakeKeyboardNode.h"
#include "tests/platform/TestFolder.h"

#include "link/DeviceEventSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

// Every node the emulated keyboard was given, each with the pipes the test types into and reads from.
class EmulatedNodes final : public IKeyboardNodeFinder {
public:
    struct Node {
        std::string name;
        std::shared_ptr<NodeScript> script = std::make_shared<NodeScript>();
        EventPipe keys;  // what the keyboard sends
        EventPipe clone; // what the filter lets through
    };

    std::unique_ptr<IKeyboardNodeSource> Listen(const InputNodeFinder::Ids&) override {
        (void)SimulatedDeviceEvents()->ReadEvents(); // plugs before listening are no news
        return std::make_unique<Source>(*this);
    }
    std::vector<std::unique_ptr<IKeyboardNode>> OpenPresent(const InputNodeFinder::Ids&,
                                                            std::vector<std::string>&) override {
        std::vector<std::unique_ptr<IKeyboardNode>> nodes;
        if (SimulatedKeyboard() && SimulatedKeyboard()->IsPlugged()) nodes.push_back(Arrive());
        return nodes;
    }

    // The node made at the `index`th plug (from 0), null before it.
    Node* At(std::size_t index) {
        std::lock_guard<std::mutex> guard(m_lock);
        return index < m_nodes.size() ? m_nodes[index].get() : nullptr;
    }
    Node* WaitForNode(std::size_t index) {
        for (int i = 0; i < 2000 && !At(index); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return At(index);
    }
    int Open() {
        std::lock_guard<std::mutex> guard(m_lock);
        int open = 0;
        for (const auto& node : m_nodes) {
            std::lock_guard<std::mutex> nodeGuard(node->script->lock);
            open += node->script->closed ? 0 : 1;
        }
        return open;
    }

private:
    // One node per plug, whatever number of interfaces the plug announces.
    class Source final : public IKeyboardNodeSource {
    public:
        explicit Source(EmulatedNodes& nodes) : m_nodes(nodes) {}
        int Fd() const override { return SimulatedDeviceEvents()->Fd(); }
        Changes ReadChanges() override {
            Changes changes;
            for (const DeviceEvent& event : SimulatedDeviceEvents()->ReadEvents()) {
                const bool arrived = event.eventCode == kDeviceArrival;
                if (arrived && !m_nodes.Present())
                    changes.added.push_back(m_nodes.Arrive());
                else if (!arrived && m_nodes.Present())
                    changes.removed.push_back(m_nodes.Leave());
            }
            return changes;
        }

    private:
        EmulatedNodes& m_nodes;
    };

    bool Present() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_present;
    }
    std::unique_ptr<IKeyboardNode> Arrive() {
        std::lock_guard<std::mutex> guard(m_lock);
        auto node = std::make_unique<Node>();
        node->name = "/dev/input/event" + std::to_string(20 + m_nodes.size());
        auto fake = std::make_unique<FakeKeyboardNode>(node->keys.ReadFd(), node->clone.WriteFd(),
                                                       node->script, -1, node->name);
        m_nodes.push_back(std::move(node));
        m_present = true;
        return fake;
    }
    std::string Leave() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_present = false;
        return m_nodes.back()->name;
    }

    std::mutex m_lock;
    std::vector<std::unique_ptr<Node>> m_nodes;
    bool m_present = false;
};

bool Grabbed(EmulatedNodes::Node& node) {
    return node.script->WaitFor([&] { return !node.script->grabs.empty() && node.script->grabs.back(); });
}

} // namespace

// Catches remapping that ends for good at an unplug (the new node never grabbed, its assigned keys
// passing through unchanged) and an old node or clone kept after it as a phantom keyboard.
TEST(RemapCommand, SurvivesAnUnplugAndReplugOfTheKeyboard) {
    TestFolder folder;
    SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
    std::ostringstream setupOut, setupErr;
    ASSERT_EQ(
        RunMolvaneCtl({"--simulate", "key", "F1", "key:B"}, OpenKeyboardCtlController, setupOut, setupErr), 0)
        << setupErr.str();
    EventPipe virtualKeyboard;
    VHidev::Instance().UseOutput(virtualKeyboard.WriteFd());
    EmulatedNodes nodes;
    SetKeyboardNodeFinder(&nodes);

    // The command waits for an interrupt with sigwait: every thread of the test must block it, and
    // the test ends the command by interrupting that thread alone.
    sigset_t stop, previous;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, &previous);
    std::ostringstream out, err;
    int code = -1;
    std::thread remap([&] {
        code = RunMolvaneCtl({"--simulate", "remap"}, OpenKeyboardCtlController, out, err);
    });

    auto typeF1AndA = [&](EmulatedNodes::Node& node) {
        node.keys.Write(
            {Key(KEY_F1, 1), Syn(), Key(KEY_F1, 0), Syn(), Key(KEY_A, 1), Syn(), Key(KEY_A, 0), Syn()});
        EXPECT_EVENTS(virtualKeyboard.ReadCount(4), {Key(KEY_B, 1), Syn(), Key(KEY_B, 0), Syn()});
        EXPECT_EVENTS(node.clone.ReadCount(4), {Key(KEY_A, 1), Syn(), Key(KEY_A, 0), Syn()});
    };
    EmulatedNodes::Node* first = nodes.WaitForNode(0);
    if (first && Grabbed(*first)) {
        SCOPED_TRACE("before the unplug");
        typeF1AndA(*first);
    } else {
        ADD_FAILURE() << "the keyboard's node was never grabbed";
    }

    SimulatedKeyboard()->Unplug();
    EXPECT_TRUE(first && first->script->WaitFor([&] { return first->script->closed; }))
        << "the unplugged node and its clone stay open";
    SimulatedKeyboard()->Plug(ConnectionModeCode::Cable);
    EmulatedNodes::Node* second = nodes.WaitForNode(1);
    if (second && Grabbed(*second)) {
        SCOPED_TRACE("after the replug");
        typeF1AndA(*second);
    } else {
        ADD_FAILURE() << "the replugged keyboard's node was never grabbed";
    }
    EXPECT_EQ(nodes.Open(), 1) << "phantom nodes";

    pthread_kill(remap.native_handle(), SIGTERM);
    remap.join();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    SetKeyboardNodeFinder(nullptr);
    VHidev::Instance().UseOutput(-1);
    EXPECT_EQ(code, 0) << err.str();
    EXPECT_NE(out.str().find("remapping with profile"), std::string::npos) << out.str();
    EXPECT_EQ(nodes.Open(), 0) << "the command ended without letting go of the keyboard";
}

// Catches an interrupt that waits for a long macro to end (minutes with a long pause or many rounds)
// or leaves the macro's key held on the virtual keyboard.
TEST(RemapCommand, InterruptEndsAPlayingMacroAtOnceAndReleasesItsKeys) {
    TestFolder folder;
    SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
    // A held nine seconds, five times over.
    const std::string file = folder.Write("Hold.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<macro><macroinfo name="Hold" times="5" type="1" delaytime="10"/><macroitems>
<item desc="A" type="2" value="65" delay_time="9000"/><item desc="A" type="3" value="65" delay_time="0"/>
</macroitems></macro>
)");
    std::ostringstream setupOut, setupErr;
    ASSERT_EQ(
        RunMolvaneCtl({"--simulate", "macro", "import", file}, OpenKeyboardCtlController, setupOut, setupErr),
        0)
        << setupErr.str();
    const std::string id = std::to_string(std::atoi(setupOut.str().c_str()));
    ASSERT_EQ(RunMolvaneCtl({"--simulate", "key", "F1", "macro:" + id}, OpenKeyboardCtlController, setupOut,
                            setupErr),
              0)
        << setupErr.str();

    // The command runs in a child process, where the interrupt is a real one from outside.
    EventPipe keyboard, clone, virtualKeyboard;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        class OneNode final : public IKeyboardNodeFinder {
        public:
            OneNode(EventPipe& keys, EventPipe& clone) : m_keys(keys), m_clone(clone) {}
            std::unique_ptr<IKeyboardNodeSource> Listen(const InputNodeFinder::Ids&) override {
                return nullptr;
            }
            std::vector<std::unique_ptr<IKeyboardNode>> OpenPresent(const InputNodeFinder::Ids&,
                                                                    std::vector<std::string>&) override {
                std::vector<std::unique_ptr<IKeyboardNode>> nodes;
                nodes.push_back(std::make_unique<FakeKeyboardNode>(m_keys.ReadFd(), m_clone.WriteFd(),
                                                                   std::make_shared<NodeScript>()));
                return nodes;
            }

        private:
            EventPipe& m_keys;
            EventPipe& m_clone;
        } finder(keyboard, clone);
        SetKeyboardNodeFinder(&finder);
        VHidev::Instance().UseOutput(virtualKeyboard.WriteFd());
        std::ostringstream out, err;
        std::_Exit(RunMolvaneCtl({"--simulate", "remap"}, OpenKeyboardCtlController, out, err));
    }
    virtualKeyboard.CloseWriter();
    // F1 until the macro presses A: presses before the grab belong to the system and are dropped.
    std::vector<input_event> played;
    for (int i = 0; i < 50 && played.empty(); ++i) {
        keyboard.Write({Key(KEY_F1, 1), Syn(), Key(KEY_F1, 0), Syn()});
        played = virtualKeyboard.ReadCount(2);
    }
    EXPECT_EVENTS(played, {Key(KEY_A, 1), Syn()});
    const auto start = std::chrono::steady_clock::now();
    ::kill(child, SIGINT);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3))
        << "the interrupt waited for the macro";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EVENTS(virtualKeyboard.ReadCount(2), {Key(KEY_A, 0), Syn()});
}
