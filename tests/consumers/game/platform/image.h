// The game's own header of the same name as one of the drawing layer's: it must not
// shadow the library's, nor the library's it.
#pragma once
namespace game_platform {
inline constexpr int own_header = 1;
}
