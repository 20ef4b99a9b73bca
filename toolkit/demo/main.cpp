// tavik-demo: shows the toolkit working; `--screenshot out.png` writes what it painted and exits.
#include "DemoDialog.h"

#include "TavikUI/MRender.h"
#include "TavikUI/Manager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace TavikUI;

// Parses the options, opens the drawing library, runs the dialog modally and returns its exit
// code.
int main(int argc, char** argv) {
    DemoOptions options;
    // Every option takes a value; an unknown option, or an option given last without its value,
    // prints usage and exits with 2.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            options.screenshot = MRender::FromUtf8(argv[++i]);
        } else if (std::strcmp(argv[i], "--screenshot-on-click") == 0 && i + 1 < argc) {
            // Writes the same path field as --screenshot, so whichever of the two comes last sets
            // the path.
            options.screenshot = MRender::FromUtf8(argv[++i]);
            options.screenshot_on_click = true;
        } else if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc) {
            // atoi turns non-numeric text into 0, and no range is checked here.
            options.page = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
            options.timeout_s = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: tavik-demo [--page 1-8] [--screenshot out.png | "
                                 "--screenshot-on-click out.png] [--timeout s]\n");
            return 2;
        }
    }
    // A failed initialisation is reported as having no display, with exit code 1.
    if (!Manager::InitGdiplus()) {
        std::fprintf(stderr, "tavik-demo: no display to open a window on\n");
        return 1;
    }
    int code = 0;
    {
        // The dialog lives in this block so it is destroyed before UnInitGdiplus runs.
        DemoDialog dlg(options);
        if (!dlg.Create(0, L"TavikUI demo", WS_POPUP, 0, CRect(0, 0, 1180, 680))) {
            std::fprintf(stderr, "tavik-demo: cannot create the window\n");
            // The failure path also shuts the library down before returning 1.
            Manager::UnInitGdiplus();
            return 1;
        }
        dlg.CenterWindow();
        dlg.ShowModal(SW_SHOW);
        // The exit code is read after ShowModal returns, while dlg still exists.
        code = dlg.GetExitCode();
    }
    Manager::UnInitGdiplus();
    return code;
}
