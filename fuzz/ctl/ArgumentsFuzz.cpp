// Feeds arbitrary bytes to molvanectl as a command line (arguments separated by NUL bytes) and to its
// argument readers one argument at a time. No controller is opened: a command that needs one ends
// with its usage error, so only the reading of the words runs.
//   ctl_args_fuzz -max_total_time=60 fuzz/ctl/corpus
#include "ctl/CtlKeyNames.h"
#include "ctl/CtlKeyTargets.h"
#include "ctl/MolvaneCtl.h"
#include "device/KeyboardLayoutView.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

const std::vector<LayoutKey>& Layout() {
    static const std::vector<LayoutKey> layout = {
        {0x1E, "1", ""}, {0x28, "Enter", ""}, {0x59, "1", "keypad"}, {0x2D, "-", ""}, {0xE3, "Win", ""},
    };
    return layout;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; start <= bytes.size();) {
        const size_t end = std::min(bytes.find('\0', start), bytes.size());
        args.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }

    for (const std::string& arg : args) {
        std::string error;
        const std::optional<KeyTarget> target = ParseKeyTarget(arg, Layout(), error);
        Check(target.has_value() || !error.empty());
        if (const std::optional<int> code = ParseKeyCode(arg, Layout())) Check(*code > 0 && *code < 256);
        if (const std::optional<int> number = ParseNumber(arg))
            Check(ParseNumber(std::to_string(*number)) == number);
        (void)LooksLikeAddress(arg);
    }
    // Suggestions measure a word against every name; once per input keeps the run fast.
    (void)DidYouMean(args.front(), AllKeyNames(Layout()));

    // The doctor looks at this machine instead of at its arguments.
    if (std::find(args.begin(), args.end(), "doctor") != args.end()) return 0;
    const CtlControllerOpener none = [](std::optional<ConnectionModeCode>, std::string& error) {
        error = "no controller while fuzzing";
        return std::unique_ptr<ICtlController>();
    };
    std::ostringstream out, err;
    (void)RunMolvaneCtl(args, none, out, err);
    return 0;
}
