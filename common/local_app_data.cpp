#include "common/local_app_data.h"

namespace {

// Folder paths the system hands out fit here (MAX_PATH characters, two bytes each).
constexpr std::size_t FolderPathCapacity = 520;

}  // namespace

Text localAppDataFolder(Platform& platform) {
    char folder[FolderPathCapacity] = {};
    if (!platform.getFolderPath(win::CsidlLocalAppData | win::CsidlFlagCreate, folder, sizeof folder)) {
        return Text();
    }
    return Text::copyOf(folder);
}
