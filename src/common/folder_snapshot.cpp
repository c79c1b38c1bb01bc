#include "common/folder_snapshot.h"

#include <algorithm>
#include <system_error>

namespace orvanta {

namespace fs = std::filesystem;

namespace {

// Deeper than any folder the engine makes; a limit so that a strange tree cannot run the
// copy's stack out.
constexpr int MAX_DEPTH = 64;

class SnapshotCopier {
public:
    SnapshotCopier(const fs::path& root, const std::vector<std::string>& skip_names)
        : root_(root), skip_names_(skip_names) {}

    // Copies the entries of the source folder from into the existing folder into; false when
    // from could not be listed at all.
    bool copy_entries(const fs::path& from, const fs::path& into, int depth) {
        std::error_code error;
        fs::directory_iterator it(from, error);
        if (error) {
            fail(from);
            return false;
        }
        for (const fs::directory_iterator end; it != end; it.increment(error)) {
            copy_entry(*it, into, depth);
        }
        // A listing that broke off part-way: what it had not reached is missing.
        if (error) fail(from);
        return true;
    }

    FolderSnapshot snapshot;

private:
    void copy_entry(const fs::directory_entry& entry, const fs::path& into, int depth) {
        const fs::path& source = entry.path();
        const std::string name = source.filename().string();
        if (std::find(skip_names_.begin(), skip_names_.end(), name) != skip_names_.end()) return;
        std::error_code error;
        // Not followed: a link is left out, whatever it points to.
        const fs::file_status status = entry.symlink_status(error);
        if (error) return fail(source);
        const fs::path target = into / source.filename();
        if (fs::is_directory(status)) {
            if (depth >= MAX_DEPTH || !fs::create_directory(target, error) || error) return fail(source);
            copy_entries(source, target, depth + 1);  // a failure is in snapshot.failed
        } else if (fs::is_regular_file(status)) {
            if (!fs::copy_file(source, target, fs::copy_options::none, error) || error) {
                fs::remove(target, error);  // no half-copied file
                return fail(source);
            }
            ++snapshot.files;
            const std::uintmax_t size = fs::file_size(target, error);
            if (!error) snapshot.bytes += size;
        }
        // links, sockets, pipes and devices are left out
    }

    void fail(const fs::path& source) { snapshot.failed.push_back(source.lexically_relative(root_).generic_string()); }

    const fs::path& root_;
    const std::vector<std::string>& skip_names_;
};

}  // namespace

Result<FolderSnapshot> copy_folder_snapshot(const fs::path& from, const fs::path& into,
                                            const std::vector<std::string>& skip_names) {
    std::error_code error;
    // symlink_status: a link to a folder is not a folder to copy
    if (!fs::is_directory(fs::symlink_status(from, error))) {
        return make_error("\"" + from.string() + "\" is not a folder");
    }
    fs::create_directories(into, error);
    if (error) return make_error("cannot create \"" + into.string() + "\": " + error.message());
    if (!fs::is_empty(into, error) || error) return make_error("\"" + into.string() + "\" is not an empty folder");

    SnapshotCopier copier(from, skip_names);
    if (!copier.copy_entries(from, into, 0)) return make_error("cannot read \"" + from.string() + "\"");
    return std::move(copier.snapshot);
}

}  // namespace orvanta
