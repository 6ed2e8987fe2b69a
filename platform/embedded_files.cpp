/*
 * Keeps one table from names to byte blocks; it stores spans, not copies, so the bytes must
 * outlive their entries.
 */
#include "atlimage/platform/embedded_files.h"

#include <map>
#include <string>

namespace gfx {
namespace {

// Built on first call, so static initialisers elsewhere can register safely. std::less<> allows
// lookup by string_view.
std::map<std::string, std::span<const unsigned char>, std::less<>>& registry() {
    static std::map<std::string, std::span<const unsigned char>, std::less<>> blocks;
    return blocks;
}

}  // namespace

void register_embedded_file(std::string_view name, const unsigned char* data, std::size_t size) {
    registry().insert_or_assign(std::string(name), std::span<const unsigned char>(data, size));
}

std::span<const unsigned char> find_embedded_file(std::string_view name) {
    auto& blocks = registry();
    auto found = blocks.find(name);
    return found == blocks.end() ? std::span<const unsigned char>() : found->second;
}

void clear_embedded_files() { registry().clear(); }

}  // namespace gfx
