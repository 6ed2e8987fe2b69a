// Multi-frame images.
//
// An image holds its decoded picture (RGBA8, in memory) and shows it cut into cells
// of one size; cells are numbered left to right, then top to bottom, and a run of them
// becomes the image's frames 0, 1, 2, ... It also holds a handle, the point of a cell
// (in pixels from its top-left corner) that lands on the drawing position.
//
// Textures are made lazily: the first draw on a renderer (renderer.h) uploads the whole
// picture into one texture of the picture's width and height, each raised to the next
// power of two, with the picture in its top-left corner, and makes one frame object per
// cell whose texture coordinates cover that cell. After the renderer's target or
// back-end has been replaced the next draw makes texture and frames anew, so images stay
// valid across display switches and never need reloading. An image drawn on several
// renderers holds one texture on each; one whose target is gone is let go of at the
// next texture made, or with the image.
//
// The tight shape of every cell (frame_shape.h) is worked out once, when the image is
// made, from its pixels after masking; every frame object carries its cell's shape.
#pragma once

#include "atlimage/platform/error.h"
#include "atlimage/platform/image_frame.h"
#include "atlimage/platform/png_loader.h"
#include "atlimage/platform/renderer.h"

#include <cstdint>
#include <memory>
#include <atomic>
#include <span>
#include <thread>
#include <string_view>
#include <vector>

namespace gfx {

// Image flags.
inline constexpr int image_masked = 1;    // pixels of the mask colour become transparent
inline constexpr int image_filtered = 2;  // linear filtering (else nearest)
inline constexpr int default_image_flags = image_masked | image_filtered;  // selected by -1

// A picture cut into cells of one size: frame k is cell k, drawn from the texture the
// image makes on each renderer it is drawn on. Made by load_image and load_anim_image.
class TImage {
public:
    // An image of `frames` cells of `cell_width` by `cell_height` taken from `picture`,
    // starting at cell `first_cell`. Cells that do not fit inside the picture are left
    // out, so frame_count() may be below `frames`. `flags` -1 selects default_image_flags.
    // Masking is the loader's job (load_image), not this constructor's.
    TImage(Pixmap picture, int cell_width, int cell_height, int first_cell, int frames, int flags);
    ~TImage();
    TImage(const TImage&) = delete;
    TImage& operator=(const TImage&) = delete;

    int width() const { return cell_width_; }    // of one cell
    int height() const { return cell_height_; }  // of one cell
    // The number of cells that fit the picture.
    int frame_count() const { return static_cast<int>(cells_.size()); }
    // The image flags it was made with (image_masked, image_filtered).
    int flags() const { return flags_; }
    // The decoded pixels, all cells.
    const Pixmap& picture() const { return picture_; }

    // Whether the picture holds premultiplied colours (an atlas marked "#alpha:
    // premultiplied"); its frames then say so, and the renderer blends to match.
    bool premultiplied() const { return premultiplied_; }
    // Marks the picture as holding premultiplied colours, or not.
    void set_premultiplied(bool premultiplied);
    // Sets or clears image_filtered in flags(): how the textures made from now on are
    // sampled (an atlas marked "#filter: nearest" clears it before its first draw).
    void set_filtered(bool filtered);

    // The point of a cell that lands on the drawing point: x, then y, in pixels.
    float handle_x() const { return handle_x_; }
    // The handle's y, in pixels from the cell's top.
    float handle_y() const { return handle_y_; }
    // Sets the handle: the point of a cell, in its pixels, that lands on the drawing point.
    void set_handle(float x, float y) {
        handle_x_ = x;
        handle_y_ = y;
    }

    // Frame `index` on the default renderer's display (graphics.h), made on first use;
    // null when there is no such frame, no display is open or the image has no pixels.
    TImageFrame* frame(int index);
    // Frame `index` on `renderer`, likewise. Inline for the renderer drawn on last: one
    // comparison on the per-draw path.
    TImageFrame* frame(int index, Renderer& renderer) {
        if (!made_.empty() && made_.front().generation == renderer.generation() &&
            static_cast<std::size_t>(index) < made_.front().frames.size())
            return made_.front().frames[static_cast<std::size_t>(index)].get();
        return find_frame(index, renderer);
    }
    // True when the image has made a texture on a renderer on another thread than the
    // calling one: the pixels and frames are that thread's to read while it draws.
    bool drawn_on_another_thread() const {
        const std::thread::id by = drawn_by_.load(std::memory_order_acquire);
        return by != std::thread::id() && by != std::this_thread::get_id();
    }
    // Makes the image's texture and frames on `renderer` now, instead of at its first
    // draw there; true when they exist. False, with `error` saying why (no display, no
    // pixels, a texture the back-end cannot make, premultiplied colours it cannot
    // blend), when they cannot be made; a draw then draws nothing, and a later call
    // tries again.
    bool make_texture(Renderer& renderer, Error* error = nullptr);

    // Pixel rectangle of cell `index` within the picture (for tests and tools).
    struct Cell {
        int x, y;  // the cell's top-left pixel
    };
    // Where cell `index` starts, 0 <= index < frame_count().
    Cell cell(int index) const { return cells_[static_cast<std::size_t>(index)]; }
    // Tight shape of cell `index`, 0 <= index < frame_count().
    const FrameShape& shape(int index) const { return shapes_[static_cast<std::size_t>(index)]; }

private:
    // What the image made on one renderer's target.
    struct Made {
        std::uint64_t generation = 0;  // the renderer's, when it was made (renderer.h)
        std::weak_ptr<const detail::TextureHome> home;
        TextureHandle texture = 0;  // 0: it could not be made
        std::vector<std::unique_ptr<TImageFrame>> frames;
    };
    TImageFrame* find_frame(int index, Renderer& renderer);
    Made& find_or_make(Renderer& renderer, Error* error = nullptr);
    Made& make_frames(Renderer& renderer, Error* error);
    static void release(Made& made);

    Pixmap picture_;
    int cell_width_;
    int cell_height_;
    int flags_;
    float handle_x_ = 0.0f;
    float handle_y_ = 0.0f;
    bool premultiplied_ = false;
    std::vector<Cell> cells_;
    std::vector<FrameShape> shapes_;  // one per cell

    // One entry per renderer drawn on; the one drawn on last comes first.
    std::vector<Made> made_;
    std::atomic<std::thread::id> drawn_by_{};  // the thread of the last texture made
};

// How an image is made from its picture, given in full so that loading reads no
// drawing state.
struct ImageOptions {
    int flags = -1;                    // image flags; -1 selects default_image_flags
    std::uint8_t mask_rgb[3] = {0, 0, 0};  // with masking on and no alpha, this colour turns transparent
    bool mid_handle = false;           // the handle at the centre of a cell, else (0, 0)
};

// Loads a PNG by URL as an image of one frame the size of the picture.
// Null when the PNG cannot be loaded; `error`, when given, says why (error.h).
std::shared_ptr<TImage> load_image(std::string_view url, const ImageOptions& options, Error* error = nullptr);
// The same with the options of the free-function layer (graphics.h): the default
// renderer's mask colour, and the automatic centre handle when it is on.
std::shared_ptr<TImage> load_image(std::string_view url, int flags = -1, Error* error = nullptr);

// The same from a PNG file's bytes already in memory (`where` names them in errors).
std::shared_ptr<TImage> load_image_from_png(std::span<const unsigned char> bytes, std::string_view where, int flags = -1,
                                            Error* error = nullptr);

// Loads a PNG by URL cut into `count` cells of `cell_width` by `cell_height`,
// starting at `first_cell`. Null when the PNG cannot be loaded or the cell size is
// not positive; `error`, when given, says which.
std::shared_ptr<TImage> load_anim_image(std::string_view url, int cell_width, int cell_height, int first_cell,
                                        int count, const ImageOptions& options, Error* error = nullptr);
// The same with image flags alone (-1: default_image_flags).
std::shared_ptr<TImage> load_anim_image(std::string_view url, int cell_width, int cell_height, int first_cell,
                                        int count, int flags = -1, Error* error = nullptr);

// The smallest power of two not below n; 1 for n <= 1. Exact for every int n (2^31
// for n above 2^30), which is why it answers in 64 bits. Texture sizes, atlas texture
// coordinates and the packer's sizes all come from here.
std::int64_t next_pow2(std::int64_t n);

}  // namespace gfx
