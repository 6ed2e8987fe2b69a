// Registry of byte blocks compiled into the executable.
//
// A block registered under NAME is opened as a stream by the URL "incbin::NAME"
// (see stream.h). Registration stores a view, never a copy: the bytes must live for
// the rest of the program, which blocks linked into the executable do.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace gfx {

// Registers (or re-registers, replacing the earlier view) a block under `name`.
void register_embedded_file(std::string_view name, const unsigned char* data, std::size_t size);

// The block registered under `name`; an empty span with a null data pointer when none is.
std::span<const unsigned char> find_embedded_file(std::string_view name);

// Forgets every registration. For tests that register blocks of their own.
void clear_embedded_files();

}  // namespace gfx
