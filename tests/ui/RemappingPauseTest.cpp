// The window's software remapping after the panic combination: paused, said so on the home page,
// resumed by the next profile switch.
#include "tests/ui/WindowTestSupport.h"

#include "app/SoftwareRemapping.h"
#include "keys/KeyboardNodeFinder.h"
#include "keys/ProfileService.h"
#include "keys/VHidev.h"
#include "platform/TextIds.h"
#include "tests/keys/FakeKeyboardNode.h"
#include "ui/MolvaneWindow.h"
#include "ui/WindowIds.h"

#include "TavikUI/MRender.h"

#include <deque>

using namespace std::chrono_literals;

namespace {

// A keyboard whose node is a new pair of pipes each time it is opened; nothing tells of arrivals.
class PipeNodes final : public IKeyboardNodeFinder {
public:
    struct Node {
        std::shared_ptr<NodeScript> script = std::make_shared<NodeScript>();
        EventPipe keys;
        EventPipe clone;
    };
    std::unique_ptr<IKeyboardNodeSource> Listen(const InputNodeFinder::Ids&) override { return nullptr; }
    std::vector<std::unique_ptr<IKeyboardNode>> OpenPresent(const InputNodeFinder::Ids&,
                                                            std::vector<std::string>&) override {
        std::lock_guard<std::mutex> guard(m_lock);
        Node& node = m_nodes.emplace_back();
        std::vector<std::unique_ptr<IKeyboardNode>> nodes;
        nodes.push_back(
            std::make_unique<FakeKeyboardNode>(node.keys.ReadFd(), node.clone.WriteFd(), node.script, -1,
                                               "/dev/input/event" + std::to_string(m_nodes.size())));
        return nodes;
    }
    std::size_t Opened() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_nodes.size();
    }
    Node& At(std::size_t index) {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_nodes[index];
    }

private:
    std::mutex m_lock;
    std::deque<Node> m_nodes; // the filter's thread holds on to each node's pipes
};

bool GrabbedNow(PipeNodes::Node& node, bool grabbed) {
    return node.script->WaitFor(
        [&] { return !node.script->grabs.empty() && node.script->grabs.back() == grabbed; });
}

} // namespace

// Catches a window whose remapping never comes back after the panic combination short of a restart,
// one that takes the keyboard back on its own, and a pause the home page does not mention.
TEST_F(WindowTest, PanicPausesRemappingUntilTheNextProfileSwitch) {
    EventPipe virtualKeyboard;
    VHidev::Instance().UseOutput(virtualKeyboard.WriteFd());
    PipeNodes nodes;
    SetKeyboardNodeFinder(&nodes);
    auto notice = [&] {
        Pump();
        return Font(ID_SETUP_NOTICE, ID_PAGE_HOME)->GetTitle();
    };
    const std::wstring pausedText = TavikUI::MRender::FromUtf8(LoadText(TXT_STATUS_REMAPPING_PAUSED));
    m_window->ShowSetupNotice(L"a setup problem");
    {
        SoftwareRemapping remapping(*m_controller);
        ShowRemappingPauses(remapping, *m_window);
        ASSERT_TRUE(remapping.Init());
        const ServiceOutcome attached = remapping.AttachKeyboard();
        ASSERT_TRUE(attached.Ok()) << attached.m_reason;
        m_controller->LoadPages(LOAD_ALL);
        ASSERT_EQ(nodes.Opened(), 1u);
        ASSERT_TRUE(GrabbedNow(nodes.At(0), true));

        nodes.At(0).keys.Write(
            {Key(KEY_LEFTSHIFT, 1), Syn(), Key(KEY_RIGHTSHIFT, 1), Syn(), Key(KEY_ESC, 1), Syn()});
        ASSERT_TRUE(nodes.At(0).script->WaitFor([&] { return nodes.At(0).script->closed; }))
            << "the panic combination did not give the keyboard back";
        const auto until = std::chrono::steady_clock::now() + 2s;
        while (notice() != pausedText && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
        EXPECT_EQ(notice(), pausedText);
        EXPECT_TRUE(remapping.Paused());

        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(nodes.Opened(), 1u) << "remapping took the keyboard back by itself";

        ASSERT_TRUE(m_controller->Profiles().AddProfile().Ok());
        ASSERT_EQ(nodes.Opened(), 2u) << "the profile switch did not resume remapping";
        EXPECT_TRUE(GrabbedNow(nodes.At(1), true));
        EXPECT_FALSE(remapping.Paused());
        EXPECT_EQ(notice(), L"a setup problem");
        remapping.Stop();
    }
    SetKeyboardNodeFinder(nullptr);
    VHidev::Instance().UseOutput(-1);
}
