#include "tools/atlastool/inputs.h"

#include "tools/atlastool/frame_fields.h"
#include "tools/atlastool/json_atlas.h"
#include "tools/atlastool/tool_error.h"

#include "atlimage/platform/png_loader.h"
#include "platform/on_every_core.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <sys/stat.h>

namespace atlastool {
namespace {

namespace fs = std::filesystem;

bool has_png_extension(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png";
}

std::vector<std::string> read_argument_file(const std::string& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    if (error.value() == ELOOP) throw ToolError("pack: @" + path + ": a loop of symbolic links");
    if (!fs::is_regular_file(status)) throw ToolError("pack: @" + path + ": no such argument file");
    if (static_cast<std::int64_t>(fs::file_size(path, error)) > max_argument_file_bytes)
        throw ToolError("pack: @" + path + ": an argument file may hold at most " + std::to_string(max_argument_file_bytes) +
                        " bytes");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw ToolError("pack: @" + path + ": cannot open the argument file");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '@')
            throw ToolError("pack: @" + path + ": \"" + line + "\": an argument file may not name another");
        lines.push_back(std::move(line));
    }
    return lines;
}

// Walks `folder` (a path as given) into `files`, each relative to the walk's root as
// `prefix` + name. `visiting` holds the folders on the way down, so a link back up is
// found.
void walk(const fs::path& folder, const std::string& prefix, std::set<fs::path>& visiting,
          std::vector<std::string>& files) {
    std::error_code error;
    const fs::path real = fs::canonical(folder, error);
    if (error) throw ToolError(folder.string() + ": cannot list the folder (" + error.message() + ")");
    if (!visiting.insert(real).second)
        throw ToolError(folder.string() + ": a loop of symbolic links (it leads back to " + real.string() + ")");
    fs::directory_iterator it(folder, error);
    if (error) throw ToolError(folder.string() + ": cannot list the folder (" + error.message() + ")");
    std::vector<std::pair<std::string, bool>> entries;  // name, is a folder
    for (; it != fs::directory_iterator(); it.increment(error)) {
        // The type the listing gave: a file is looked up again only when it is a link
        // (a folder of thousands of pictures is listed without a stat each).
        std::error_code why;
        const bool is_folder = it->is_directory(why);
        if (why.value() == ELOOP) throw ToolError(it->path().string() + ": a loop of symbolic links");
        if (is_folder)
            entries.emplace_back(it->path().filename().string(), true);
        else if (has_png_extension(it->path()))
            entries.emplace_back(it->path().filename().string(), false);
    }
    if (error) throw ToolError(folder.string() + ": cannot list the folder (" + error.message() + ")");
    for (const auto& [name, is_folder] : entries) {
        if (is_folder)
            walk(folder / name, prefix + name + "/", visiting, files);
        else
            files.push_back(prefix + name);
    }
    visiting.erase(real);
}

// "archer-attack-1" -> "archer-attack"; "walk_02" -> "walk"; "bird3" -> "bird"; "7" -> "".
// Nothing when the stem does not end in a digit.
std::optional<std::string> numbered_base(const std::string& stem) {
    std::size_t end = stem.size();
    while (end > 0 && stem[end - 1] >= '0' && stem[end - 1] <= '9') --end;
    if (end == stem.size()) return std::nullopt;
    if (end > 0 && (stem[end - 1] == '-' || stem[end - 1] == '_')) --end;
    return stem.substr(0, end);
}

struct Placed {
    std::string folder;  // relative, "" or "elves/"
    std::string stem;
    std::optional<std::string> base;
};

Placed place(const std::string& file) {
    const auto slash = file.rfind('/');
    Placed p;
    p.folder = slash == std::string::npos ? "" : file.substr(0, slash + 1);
    p.stem = file_stem(file);
    p.base = numbered_base(p.stem);
    return p;
}

// "art/walk/" and "art/walk" -> "walk"; "." -> the current folder's name.
std::string folder_label(const fs::path& folder) {
    fs::path normal = folder.lexically_normal();
    if (normal.filename().empty()) normal = normal.parent_path();
    if (normal.filename() == "." || normal.filename() == ".." || normal.empty()) {
        std::error_code error;
        const fs::path real = fs::weakly_canonical(folder, error);
        if (!error) normal = real;
    }
    return normal.filename().string();
}

std::string describe_files(const std::vector<std::string>& files) {
    return files.size() == 1 ? files.front() : files.front() + " .. " + files.back();
}

}  // namespace

std::vector<std::string> expand_argument_files(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    bool options_done = false;
    for (const auto& arg : args) {
        if (arg == "--") options_done = true;
        if (options_done || arg.size() < 2 || arg.front() != '@') {
            out.push_back(arg);
            continue;
        }
        for (auto& line : read_argument_file(arg.substr(1))) out.push_back(std::move(line));
    }
    return out;
}

std::vector<std::string> walk_pictures(const std::string& folder) {
    std::set<fs::path> visiting;
    std::vector<std::string> files;
    walk(folder, "", visiting, files);
    if (files.empty()) throw ToolError(folder + ": the folder holds no PNG files");
    std::sort(files.begin(), files.end(), natural_less);
    return files;
}

std::vector<TreeGroup> group_tree(const std::vector<std::string>& files, const std::string& folder_name,
                                  bool flat_names) {
    // How many numbered files share each folder and base: a run of one is no animation.
    std::map<std::string, int> run_length;
    for (const auto& file : files) {
        const Placed p = place(file);
        if (p.base) ++run_length[p.folder + "/" + *p.base];
    }
    const auto is_run = [&](const std::string& folder, const std::string& base) {
        const auto found = run_length.find(folder + "/" + base);
        return found != run_length.end() && (base.empty() || found->second > 1);
    };
    std::vector<TreeGroup> groups;
    std::map<std::string, std::size_t> by_key;   // folder + "/" + group name within it
    std::map<std::string, std::size_t> by_name;  // the name written
    for (const auto& file : files) {
        const Placed p = place(file);
        const bool numbered = p.base && is_run(p.folder, *p.base);
        // A picture named like a run (archer-sword.png beside archer-sword-1.png, ...) is
        // the run's first frame.
        const bool still = !numbered && is_run(p.folder, p.stem);
        const std::string local = numbered ? *p.base : p.stem;  // the name within its folder
        std::string name;
        if (local.empty()) {  // frames named by a number alone: the folder's group
            const std::string folder = p.folder.empty() ? folder_name : p.folder.substr(0, p.folder.size() - 1);
            name = flat_names ? file_stem(folder) : folder;
        } else {
            name = flat_names ? local : p.folder + local;
        }
        const std::string key = p.folder + "/" + local + (numbered || still ? "#" : "");
        if (const auto found = by_key.find(key); found != by_key.end()) {
            auto& group_files = groups[found->second].files;
            if (still)
                group_files.insert(group_files.begin(), file);
            else
                group_files.push_back(file);
            continue;
        }
        if (const auto clash = by_name.find(name); clash != by_name.end())
            throw ToolError("two groups would be named \"" + name + "\": " +
                            describe_files(groups[clash->second].files) + " and " + file +
                            (flat_names ? "; drop --flat-names, or rename one" : "; rename one") +
                            " (or give one an input of its own with =NAME)");
        by_key.emplace(key, groups.size());
        by_name.emplace(name, groups.size());
        groups.push_back({name, {file}});
    }
    // Natural order of the paths already puts frames in the order of their numbers.
    return groups;
}

std::optional<PictureCache::Stamp> PictureCache::stamp_of(const std::string& path) const {
    // A stamp taken for pixels_of in this pack serves the load too: one stat a file.
    if (const auto taken = stamped_.find(path); taken != stamped_.end()) return taken->second;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const Stamp stamp{static_cast<std::int64_t>(st.st_size),
                      std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec};
    stamped_[path] = stamp;
    return stamp;
}

Group PictureCache::load(const SheetInput& input, std::int64_t max_pixels) {
    const auto stamp = stamp_of(input.path);
    if (!stamp) return load_sheet(input, max_pixels);  // says why
    const auto [size, modified] = *stamp;
    auto found = kept_.find(input.path);
    const bool same = found != kept_.end() && found->second.size == size && found->second.modified == modified &&
                      found->second.cell_width == input.cell_width && found->second.cell_height == input.cell_height;
    if (same && found->second.lent) return load_sheet(input, max_pixels);  // one file read twice in a pack
    if (!same) {
        Group group = load_sheet(input, max_pixels);
        found = kept_.insert_or_assign(input.path, Kept{size, modified, input.cell_width, input.cell_height, std::move(group)})
                    .first;
    }
    Kept& kept = found->second;
    Group group;
    group.name = input.name.empty() ? kept.group.name : input.name;
    group.source = kept.group.source;
    for (std::size_t i = 0; i < kept.group.frames.size(); ++i) {
        Frame& from = kept.group.frames[i];
        Frame frame;
        frame.char_width = from.char_width;
        frame.pixels = std::move(from.pixels);
        if (!from.scan) from.scan = std::make_shared<PixelScan>();
        frame.scan = from.scan;  // the packer's scan stays with the pixels
        lent_[frame.pixels.rgba.data()] = {&kept, i};
        group.frames.push_back(std::move(frame));
    }
    kept.lent = true;
    return group;
}

std::optional<std::uint64_t> PictureCache::pixels_of(const std::string& path) const {
    const auto found = kept_.find(path);
    if (found == kept_.end()) return std::nullopt;
    const auto stamp = stamp_of(path);
    if (!stamp || found->second.size != stamp->size || found->second.modified != stamp->modified) return std::nullopt;
    std::uint64_t pixels = 0;
    for (const Frame& frame : found->second.group.frames)
        pixels += static_cast<std::uint64_t>(frame.pixels.width) * static_cast<std::uint64_t>(frame.pixels.height);
    return pixels;
}

void PictureCache::give_back(std::vector<Group>& groups) {
    for (Group& group : groups)
        for (Frame& frame : group.frames) {
            const auto found = lent_.find(frame.pixels.rgba.data());
            if (found == lent_.end()) continue;
            auto& [kept, index] = found->second;
            kept->group.frames[index].pixels = std::move(frame.pixels);
        }
    lent_.clear();
    stamped_.clear();
    for (auto it = kept_.begin(); it != kept_.end();) {
        Kept& kept = it->second;
        kept.lent = false;
        const bool whole = std::all_of(kept.group.frames.begin(), kept.group.frames.end(),
                                       [](const Frame& f) { return !f.pixels.rgba.empty(); });
        it = whole ? std::next(it) : kept_.erase(it);
    }
}

namespace {

// The atlas.json side files of a walked input's folders, each read once.
class SideFiles {
public:
    // `all`: the pictures below `root`, as walk_pictures gives them.
    SideFiles(const fs::path& root, const std::vector<std::string>& all) : root_(root) {
        for (const auto& file : all) {
            const auto slash = file.rfind('/');
            pictures_[slash == std::string::npos ? std::string() : file.substr(0, slash)].push_back((root / file).string());
        }
    }

    // The side file of the folder of `file`, one of the pictures; null: none.
    const std::shared_ptr<const SideFile>& of(const std::string& file) {
        const auto slash = file.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash);
        if (const auto found = read_.find(folder); found != read_.end()) return found->second;
        const std::string path = (folder.empty() ? root_ : root_ / folder).string();
        return read_.emplace(folder, read_side_file(path, pictures_[folder])).first->second;
    }

private:
    fs::path root_;
    std::map<std::string, std::vector<std::string>> pictures_;          // by folder below the root
    std::map<std::string, std::shared_ptr<const SideFile>> read_;       // by folder below the root
};

// Per input: the pictures of a folder as walk_pictures gives them, or nothing for a
// file. Each folder is walked once a pack: its list serves the claims and the load.
std::vector<std::vector<std::string>> walk_folders(const std::vector<SheetInput>& inputs) {
    std::vector<std::vector<std::string>> walked(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::error_code error;
        if (fs::is_directory(inputs[i].path, error)) walked[i] = walk_pictures(inputs[i].path);
    }
    return walked;
}

// Refuses, before any picture is decoded, inputs whose PNG headers claim more pixels
// in all than `max_pixels`: else pictures that cannot all be held would be decoded one
// by one until the budget ran out. Files without a readable header are left to the
// load, which says why; a JSON atlas's frames are counted by its own reader. A file
// the cache holds as it is now counts its pixels without being opened. `walked`: the
// pictures of each folder input (walk_folders). Returns what each folder's headers
// claim in all; nothing for a folder with an unreadable header, and for other inputs.
std::vector<std::optional<std::uint64_t>> refuse_claims_over_budget(
    const std::vector<SheetInput>& inputs, const std::vector<std::vector<std::string>>& walked,
    std::int64_t max_pixels, const PictureCache* cache) {
    std::uint64_t claimed = 0;
    std::vector<std::optional<std::uint64_t>> by_folder(inputs.size());
    const auto count = [&](const std::string& file) -> std::optional<std::uint64_t> {
        std::optional<std::uint64_t> pixels;
        if (cache != nullptr) pixels = cache->pixels_of(file);
        if (!pixels) {
            const auto size = gfx::read_png_header_size(file);
            if (!size) return std::nullopt;
            pixels = size->pixels();
        }
        claimed += *pixels;
        if (claimed > static_cast<std::uint64_t>(std::max<std::int64_t>(max_pixels, 0)))
            throw ToolError(file + ": the headers of the pictures up to this one claim " + std::to_string(claimed) +
                            " pixels, more than all pages of the atlas can hold (" + std::to_string(max_pixels) +
                            "); raise --max-size or split the atlas");
        return pixels;
    };
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const SheetInput& input = inputs[i];
        if (!walked[i].empty()) {
            by_folder[i] = 0;
            for (const auto& file : walked[i]) {
                const auto pixels = count((fs::path(input.path) / file).string());
                by_folder[i] = pixels && by_folder[i] ? std::optional(*by_folder[i] + *pixels) : std::nullopt;
            }
        } else if (!is_json_atlas(input.path)) {
            count(input.path);
        }
    }
    return by_folder;
}

// A picture decoded ahead of its turn (load_sheet), or why it could not be.
struct Decoded {
    Group group;
    std::exception_ptr failure;

    Group take() {
        if (failure) std::rethrow_exception(failure);
        return std::move(group);
    }
};

// `file` of a folder input, read into `group`.
SheetInput picture_in(const SheetInput& folder, const fs::path& root, const TreeGroup& group, const std::string& file) {
    SheetInput one = folder;
    one.path = (root / file).string();
    one.name = group.name;
    return one;
}

// Decoding is most of the time it takes to read a folder of pictures, so a pack without
// a cache (which decodes only what changed) decodes the pictures of a folder side by
// side on the machine's cores, each with `budget`, in the order of `planned`. Whatever
// fails is said when its turn comes, so the first failure in order is the one
// reported, as one by one.
std::vector<Decoded> decode_ahead(const SheetInput& folder, const fs::path& root,
                                  const std::vector<TreeGroup>& planned, std::int64_t budget) {
    std::vector<SheetInput> pictures;
    for (const TreeGroup& group : planned)
        for (const auto& file : group.files) pictures.push_back(picture_in(folder, root, group, file));
    std::vector<Decoded> decoded(pictures.size());
    gfx::on_every_core(pictures.size(), [&](std::size_t i, std::size_t) {
        try {
            decoded[i].group = load_sheet(pictures[i], budget);
        } catch (...) {
            decoded[i].failure = std::current_exception();
        }
    });
    return decoded;
}

// The pictures of the folder input `input` group by group as `planned`, each from
// `decoded` in turn when it holds them (decode_ahead), else from `load`; each group,
// with its pictures' side files, goes to `add` once its pictures are in.
template <class Load, class Add>
void load_folder(const SheetInput& input, const fs::path& root, const std::vector<TreeGroup>& planned,
                 SideFiles& side_files, std::vector<Decoded>& decoded, Load& load, Add& add) {
    std::size_t next = 0;
    for (const TreeGroup& tree_group : planned) {
        Group group;
        group.name = tree_group.name;
        group.source = (root / tree_group.files.front()).string();
        for (const auto& file : tree_group.files) {
            const SheetInput one = picture_in(input, root, tree_group, file);
            Group picture = decoded.empty() ? load(one) : decoded[next++].take();
            std::shared_ptr<const FrameSide> side;
            if (const auto& side_file = side_files.of(file))
                side = std::make_shared<FrameSide>(FrameSide{side_file, file.substr(file.rfind('/') + 1)});
            for (auto& frame : picture.frames) {
                frame.side = side;
                if (group.frames.size() > 0) frame.source = one.path;
                group.frames.push_back(std::move(frame));
            }
        }
        const std::string source = group.source;
        add(std::move(group), input, source);
    }
}

}  // namespace

std::vector<Group> load_inputs(const std::vector<SheetInput>& inputs, std::int64_t max_pixels, bool flat_names,
                               PictureCache* cache) {
    const std::vector<std::vector<std::string>> walked = walk_folders(inputs);
    const auto claimed = refuse_claims_over_budget(inputs, walked, max_pixels, cache);
    std::int64_t pixels = 0;
    const auto load = [&](const SheetInput& input) {
        return cache ? cache->load(input, max_pixels - pixels) : load_sheet(input, max_pixels - pixels);
    };
    std::vector<Group> groups;
    std::map<std::string, std::size_t> by_name;  // group name -> index in groups
    std::map<std::string, bool> named;           // group name -> came from "=NAME"
    const auto add = [&](Group loaded, const SheetInput& input, const std::string& file) {
        for (const auto& frame : loaded.frames) pixels += std::int64_t{frame.pixels.width} * frame.pixels.height;
        if (pixels > max_pixels)
            throw ToolError(file + ": the pictures up to this one have " + std::to_string(pixels) +
                            " pixels, more than all pages of the atlas can hold (" + std::to_string(max_pixels) +
                            "); raise --max-size or split the atlas");
        const bool explicit_name = !input.name.empty();
        const auto found = by_name.find(loaded.name);
        if (found == by_name.end()) {
            by_name.emplace(loaded.name, groups.size());
            named[loaded.name] = explicit_name;
            groups.push_back(std::move(loaded));
            return;
        }
        Group& group = groups[found->second];
        if (!explicit_name || !named[loaded.name])
            throw ToolError("group name \"" + loaded.name + "\" comes from both " + group.source + " and " + file +
                            "; name them alike with =NAME to make one group, or differently to keep two");
        for (auto& frame : loaded.frames) {
            frame.source = file;
            group.frames.push_back(std::move(frame));
        }
    };
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const SheetInput& input = inputs[i];
        if (walked[i].empty()) {
            std::vector<Group> loaded;
            if (is_json_atlas(input.path))
                loaded = load_json_atlas(input, max_pixels - pixels);
            else
                loaded.push_back(load(input));
            for (auto& group : loaded) add(std::move(group), input, input.path);
            continue;
        }
        const fs::path root(input.path);
        const std::vector<std::string>& files = walked[i];
        SideFiles side_files(root, files);
        std::vector<TreeGroup> planned;
        if (input.name.empty())
            planned = group_tree(files, folder_label(root), flat_names);
        else
            planned.push_back({input.name, files});
        // Ahead only when the headers say the folder fits what is left of the budget.
        std::vector<Decoded> decoded;
        if (cache == nullptr && claimed[i] &&
            *claimed[i] <= static_cast<std::uint64_t>(std::max<std::int64_t>(max_pixels - pixels, 0)))
            decoded = decode_ahead(input, root, planned, max_pixels - pixels);
        load_folder(input, root, planned, side_files, decoded, load, add);
    }
    return groups;
}

}  // namespace atlastool
