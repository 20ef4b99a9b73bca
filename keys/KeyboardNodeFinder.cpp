/*
 * Supplies the keyboard node finder that software remapping uses. By default it is a system
 * implementation: it listens through a udev source and opens the present nodes as evdev nodes.
 * SetKeyboardNodeFinder can replace it with another implementation through an atomic pointer,
 * which KeyboardNodeFinder() reads on every call.
 */
#include "keys/KeyboardNodeFinder.h"

#include "keys/EvdevNode.h"
#include "keys/UdevKeyboardNodeSource.h"

#include <atomic>

namespace {

class SystemNodeFinder final : public IKeyboardNodeFinder {
public:
    std::unique_ptr<IKeyboardNodeSource> Listen(const InputNodeFinder::Ids& ids) override {
        auto source = std::make_unique<UdevKeyboardNodeSource>(ids);
        // Null when the udev source fails to start.
        if (!source->Start()) return nullptr;
        return source;
    }
    std::vector<std::unique_ptr<IKeyboardNode>> OpenPresent(const InputNodeFinder::Ids& ids,
                                                            std::vector<std::string>& errors) override {
        std::vector<std::unique_ptr<IKeyboardNode>> nodes;
        for (const std::string& path : InputNodeFinder::FindKeyNodes(ids)) {
            std::string error;
            // A failed open is recorded as "path: error", and the loop goes on with the other
            // nodes.
            if (auto node = EvdevNode::Open(path, error))
                nodes.push_back(std::move(node));
            else
                errors.push_back(path + ": " + error);
        }
        return nodes;
    }
};

// The pointer is not owned: a replacement must outlive its use. Storing null returns to the system
// finder.
std::atomic<IKeyboardNodeFinder*> g_finder{nullptr};

} // namespace

IKeyboardNodeFinder& KeyboardNodeFinder() {
    static SystemNodeFinder system;
    IKeyboardNodeFinder* finder = g_finder.load();
    return finder ? *finder : system;
}

void SetKeyboardNodeFinder(IKeyboardNodeFinder* finder) {
    g_finder = finder;
}
