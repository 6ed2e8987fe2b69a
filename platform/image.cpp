/*
 * Turns PNG data into images cut into equal cells, and makes their textures for a renderer when
 * they are first needed. The load functions decode a picture, make_image() masks it, and the
 * constructor fixes the cells and their shapes. Later find_frame() goes through find_or_make() to
 * make_frames(), which uploads the picture and builds one frame a cell. They share made_, one
 * entry per renderer generation with the last used in front; the pixels are kept, so a new target
 * can get its textures again.
 */
#include "atlimage/platform/image.h"

#include "atlimage/platform/graphics.h"
#include "atlimage/platform/renderer.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace gfx {

// Smallest power of two not below n: 600 gives 1024, 512 stays 512, and 1 or less gives 1. The
// second test stops at 2^62, because one more shift would leave the signed range.
std::int64_t next_pow2(std::int64_t n) {
    std::int64_t r = 1;
    while (r < n && r < (std::int64_t{1} << 62)) r <<= 1;
    return r;
}

TImage::TImage(Pixmap picture, int cell_width, int cell_height, int first_cell, int frames, int flags)
    : picture_(std::move(picture)),
      cell_width_(std::max(cell_width, 0)),
      cell_height_(std::max(cell_height, 0)),
      flags_(flags == -1 ? default_image_flags : flags) {
    // An unusable argument leaves the image without cells rather than failing here; make_frames()
    // reports that as bad_argument. The test also keeps zero out of the divisions below.
    if (picture_.empty() || cell_width_ == 0 || cell_height_ == 0 || first_cell < 0 || frames <= 0) return;
    const int across = picture_.width / cell_width_;
    const int down = picture_.height / cell_height_;
    // Negative when first_cell lies past the last cell, which the clamp turns into none. On a 3 by
    // 2 sheet, first_cell 4 with 5 frames has 2 available: cells 4 and 5. A cell wider than the
    // picture makes across 0, but then count is 0 too and the loop never divides by it.
    const std::int64_t available = static_cast<std::int64_t>(across) * down - first_cell;
    const auto count = static_cast<int>(std::clamp<std::int64_t>(available, 0, frames));
    cells_.reserve(static_cast<std::size_t>(count));
    for (int i = first_cell; i < first_cell + count; ++i)
        cells_.push_back({(i % across) * cell_width_, (i / across) * cell_height_});
    const bool filtered = (flags_ & image_filtered) != 0;
    shapes_.reserve(cells_.size());
    for (const Cell& cell : cells_)
        shapes_.push_back(compute_frame_shape(picture_, cell.x, cell.y, cell_width_, cell_height_, filtered));
}

TImage::~TImage() {
    for (Made& made : made_) release(made);
}

// A texture of an earlier target died with that target; only a live one is freed.
void TImage::release(Made& made) {
    // Locking fails if the home is gone and keeps it alive during the call. The generation must
    // match as well, or an old handle would be given to a target that did not make it.
    if (made.texture != 0) {
        if (const auto home = made.home.lock(); home && home->generation == made.generation)
            home->release(made.texture);
    }
    made.texture = 0;
    made.frames.clear();
}

// Puts a new entry at the front even when it fails. A failed entry keeps texture 0 and no frames,
// so find_or_make() finds it again instead of retrying the upload at each draw; make_texture()
// clears it.
TImage::Made& TImage::make_frames(Renderer& renderer, Error* error) {
    // Entries of targets that are gone (closed, reopened, destroyed) go first.
    std::erase_if(made_, [](const Made& made) {
        const auto home = made.home.lock();
        return !home || home->generation != made.generation;
    });
    made_.insert(made_.begin(), Made{});
    Made& made = made_.front();
    made.generation = renderer.generation();
    if (!renderer.is_open()) return fail(error, ErrorCode::no_display, "image texture"), made;
    if (cells_.empty()) return fail(error, ErrorCode::bad_argument, "image texture", "no pixels"), made;
    made.home = renderer.texture_home();
    drawn_by_.store(std::this_thread::get_id(), std::memory_order_release);
    if (premultiplied_ && !renderer.capabilities().premultiplied()) {
        fail(error, ErrorCode::unsupported, std::string(renderer.capabilities().name) + " back-end",
             "cannot blend premultiplied colours");
        return made;
    }

    // Pictures are far below 2^30 pixels a side (png_loader.h), so the sizes fit an int.
    const int texture_width = static_cast<int>(next_pow2(picture_.width));
    const int texture_height = static_cast<int>(next_pow2(picture_.height));
    const bool filtered = (flags_ & image_filtered) != 0;
    if (texture_width == picture_.width && texture_height == picture_.height) {
        made.texture = renderer.create_texture(picture_.rgba.data(), texture_width, texture_height, filtered, error);
    } else {
        // The picture goes into the top-left corner; the rest stays transparent.
        std::vector<std::uint8_t> padded(static_cast<std::size_t>(texture_width) * static_cast<std::size_t>(texture_height) * 4, 0);
        const auto row_bytes = static_cast<std::size_t>(picture_.width) * 4;
        // Rows are copied one at a time because the strides differ: at 100 pixels wide a source
        // row is 400 bytes, while a row of the 128 wide texture is 512.
        for (int y = 0; y < picture_.height; ++y)
            std::memcpy(padded.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(texture_width) * 4,
                        picture_.rgba.data() + static_cast<std::size_t>(y) * row_bytes, row_bytes);
        made.texture = renderer.create_texture(padded.data(), texture_width, texture_height, filtered, error);
    }
    if (made.texture == 0) return made;

    // Coordinates are fractions of the padded texture, not of the picture. For a 100 by 60 picture
    // in a 128 by 64 texture, cut into 50 by 60 cells, the second cell spans u from 50/128 to
    // 100/128 and v from 0 to 60/64.
    const float tw = static_cast<float>(texture_width);
    const float th = static_cast<float>(texture_height);
    made.frames.reserve(cells_.size());
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const Cell& cell = cells_[i];
        const float u0 = static_cast<float>(cell.x) / tw;
        const float v0 = static_cast<float>(cell.y) / th;
        const float u1 = static_cast<float>(cell.x + cell_width_) / tw;
        const float v1 = static_cast<float>(cell.y + cell_height_) / th;
        if (renderer.frame_kind() == FrameKind::opengl) {
            auto frame = std::make_unique<TGLImageFrame>();
            frame->left = u0;
            frame->top = v0;
            frame->right = u1;
            frame->bottom = v1;
            made.frames.push_back(std::move(frame));
        } else {
            auto frame = std::make_unique<TSdlImageFrame>();
            frame->set_tex_coords(u0, v0, u1, v1);
            made.frames.push_back(std::move(frame));
        }
        made.frames.back()->texture = made.texture;
        made.frames.back()->premultiplied = premultiplied_;
        // The frame is given a pointer into shapes_, so that vector must not grow or be replaced
        // while frames exist; the constructor fills it once.
        made.frames.back()->set_shape(&shapes_[i]);
    }
    return made;
}

void TImage::set_premultiplied(bool premultiplied) {
    premultiplied_ = premultiplied;
    for (Made& made : made_)
        for (auto& frame : made.frames) frame->premultiplied = premultiplied;
}

// Textures already made keep the sampling they were created with; the flag is read when
// make_frames() makes the next one.
void TImage::set_filtered(bool filtered) {
    flags_ = filtered ? (flags_ | image_filtered) : (flags_ & ~image_filtered);
}

bool TImage::make_texture(Renderer& renderer, Error* error) {
    // A failed attempt on this target is forgotten, so that this one says why.
    std::erase_if(made_, [&](const Made& m) { return m.generation == renderer.generation() && m.texture == 0; });
    const Made& made = find_or_make(renderer, error);
    // An entry found ready never reaches make_frames(), so success has to be written to error
    // here.
    if (made.texture != 0) succeed(error);
    return made.texture != 0;
}

TImageFrame* TImage::frame(int index) { return frame(index, default_renderer()); }

// Not the last renderer's frame: another renderer's, one not yet made, or none.
TImageFrame* TImage::find_frame(int index, Renderer& renderer) {
    if (index < 0 || index >= frame_count()) return nullptr;
    Made* made = !made_.empty() && made_.front().generation == renderer.generation() ? &made_.front()
                                                                                      : &find_or_make(renderer);
    if (static_cast<std::size_t>(index) >= made->frames.size()) return nullptr;
    return made->frames[static_cast<std::size_t>(index)].get();
}

// Another renderer than the last one: brings its entry to the front, or makes one.
TImage::Made& TImage::find_or_make(Renderer& renderer, Error* error) {
    const auto found =
        std::find_if(made_.begin(), made_.end(), [&](const Made& m) { return m.generation == renderer.generation(); });
    if (found == made_.end()) return make_frames(renderer, error);
    // Moves the found entry to the front and shifts those before it back by one: A B C with C
    // found becomes C A B.
    std::rotate(made_.begin(), found, found + 1);
    return made_.front();
}

namespace {

// Masks and cuts a decoded picture, and sets the centre handle when asked.
std::shared_ptr<TImage> make_image(Pixmap picture, int cell_width, int cell_height, int first_cell, int count,
                                   const ImageOptions& options) {
    // Resolved here although the constructor does it too, because the mask bit is needed before
    // the image exists. Masking has to come first, since the constructor computes the shapes from
    // the pixels.
    const int flags = options.flags == -1 ? default_image_flags : options.flags;
    if ((flags & image_masked) != 0) apply_mask(picture, options.mask_rgb[0], options.mask_rgb[1], options.mask_rgb[2]);
    auto image = std::make_shared<TImage>(std::move(picture), cell_width, cell_height, first_cell, count, flags);
    if (options.mid_handle)
        image->set_handle(static_cast<float>(cell_width) * 0.5f, static_cast<float>(cell_height) * 0.5f);
    return image;
}

}  // namespace

std::shared_ptr<TImage> load_anim_image(std::string_view url, int cell_width, int cell_height, int first_cell,
                                        int count, int flags, Error* error) {
    return load_anim_image(url, cell_width, cell_height, first_cell, count, layer_image_options(flags), error);
}

std::shared_ptr<TImage> load_anim_image(std::string_view url, int cell_width, int cell_height, int first_cell,
                                        int count, const ImageOptions& options, Error* error) {
    if (cell_width <= 0 || cell_height <= 0) {
        fail(error, ErrorCode::bad_cell_size, url,
             std::to_string(cell_width) + "x" + std::to_string(cell_height));
        return nullptr;
    }
    Pixmap picture = load_png(url, error);
    if (picture.empty()) return nullptr;
    return make_image(std::move(picture), cell_width, cell_height, first_cell, count, options);
}

std::shared_ptr<TImage> load_image(std::string_view url, int flags, Error* error) {
    return load_image(url, layer_image_options(flags), error);
}

std::shared_ptr<TImage> load_image_from_png(std::span<const unsigned char> bytes, std::string_view where, int flags,
                                            Error* error) {
    Pixmap picture = decode_png(bytes, error);
    if (picture.empty()) {
        if (error != nullptr) error->where = std::string(where);
        return nullptr;
    }
    // Read before the move: the arguments of a call are evaluated in no fixed order, so
    // picture.width beside std::move(picture) could read a picture already moved from.
    const int width = picture.width;
    const int height = picture.height;
    return make_image(std::move(picture), width, height, 0, 1, layer_image_options(flags));
}

std::shared_ptr<TImage> load_image(std::string_view url, const ImageOptions& options, Error* error) {
    Pixmap picture = load_png(url, error);
    if (picture.empty()) return nullptr;
    const int width = picture.width;
    const int height = picture.height;
    return make_image(std::move(picture), width, height, 0, 1, options);
}

}  // namespace gfx
