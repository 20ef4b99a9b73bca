// tavik-skingen: draws the skin images of theme1 into a folder, every family at 1x and 2x.
#include "SkinKit.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace skin {
// Defined in SkinKit.cpp and read by OutputPath when building every image path.
extern std::filesystem::path g_output;
std::vector<std::pair<const char*, bool (*)()>>& Families();
} // namespace skin

int main(int argc, char** argv) {
    // The icon-theme mode returns before g_output is set, so no family runs in that mode.
    if (argc == 4 && std::string(argv[1]) == "--app-icons")
        return skin::WriteAppIcons(argv[2], argv[3]) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavik-skingen <output folder>\n"
                             "       tavik-skingen --app-icons <icon theme folder> <icon name>\n");
        return 2;
    }
    skin::g_output = argv[1];
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing.
    std::filesystem::create_directories(skin::g_output, ec);
    if (ec) {
        std::fprintf(stderr, "tavik-skingen: cannot create %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    // The Family objects filled this list before main started; their order across files is not
    // fixed.
    for (const auto& [name, draw] : skin::Families()) {
        if (!draw()) {
            std::fprintf(stderr, "tavik-skingen: the %s images failed\n", name);
            ok = false;
        }
    }
    if (!ok) return 1;
    // The marker is written only when every family succeeded.
    std::ofstream(skin::g_output / ".generated") << "theme1\n";
    return 0;
}
