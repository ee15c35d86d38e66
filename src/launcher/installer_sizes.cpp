#include "launcher/installer_sizes.h"

#include <utility>

#include "platform/files.h"
#include "platform/tree_size.h"

namespace {

bool path_lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const std::filesystem::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

}  // namespace

UninstallSizes count_uninstall_sizes(const InstallerFolders& f) {
    UninstallSizes sizes;
    const uint64_t program = tree_size(f.program_dir);
    const uint64_t local = tree_size(f.local_dir);
    sizes.program = program + local;
    const TreeSizes home = tree_size_with_entry(f.home_dir, "data");
    // The program and the browser profiles may lie inside the home folder (its
    // "Programs" and "local"); they are counted once, as the program's.
    uint64_t inside = 0;
    if (path_lies_inside(f.program_dir, f.home_dir)) inside += program;
    if (path_lies_inside(f.local_dir, f.home_dir)) inside += local;
    const uint64_t rest = home.total - home.of_entry;
    sizes.settings = rest > inside ? rest - inside : 0;
    sizes.data = home.of_entry;
    const std::optional<std::vector<std::filesystem::path>> clients = fs_list_subdirs(f.home_dir / "clients");
    sizes.clients = clients ? clients->size() : 0;
    return sizes;
}

UninstallSizeCache::~UninstallSizeCache() {
    if (counter_.joinable()) counter_.join();
}

void UninstallSizeCache::settle() {
    std::thread counter;
    {
        std::lock_guard lock(mutex_);
        counter = std::move(counter_);
    }
    if (counter.joinable()) counter.join();
}

UninstallSizes UninstallSizeCache::latest(const InstallerFolders& folders, bool refresh) {
    std::lock_guard lock(mutex_);
    if (!counted_) {
        counted_ = count_uninstall_sizes(folders);
        return *counted_;
    }
    if (refresh && !counting_) {
        // The last count has ended (it clears the flag as its last step under the lock),
        // so joining here does not wait.
        if (counter_.joinable()) counter_.join();
        counting_ = true;
        counter_ = std::thread([this, folders] {
            UninstallSizes fresh = count_uninstall_sizes(folders);
            std::lock_guard done(mutex_);
            counted_ = fresh;
            counting_ = false;
        });
    }
    return *counted_;
}
