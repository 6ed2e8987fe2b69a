// Fuzz body for atlas descriptions: TAtl::Load on arbitrary bytes, then every drawing
// and measuring operation of TAtl and TAtlImage on what it loaded, in range and out.
//
// Besides "no crash, no sanitizer report", it checks what atl.h and atl_image.h promise
// for any input:
//   - Load gives no atlas exactly when the companion image cannot be loaded, and always
//     one for an image given to it;
//   - a Load asked for its findings reads the same atlas, and its findings are exactly
//     what check_description_text finds in the same text against the same image;
//   - the seven per-entry arrays have one length, at most max(S + 1, 65536) for a
//     description of S bytes, and the frame lists together hold no more memory than
//     the bound that atl.h states;
//   - every frame list has a slot, and every slot names an entry inside the arrays;
//   - the fields kept after the eighth column are within their bounds, and a trimmed
//     entry measures its whole picture;
//   - Create shares the group's own frame list, and EntryOf gives its slot 0;
//   - an in-range DrawEntry, Draw or glyph draws exactly one quad (none when the
//     entry's shape is empty: no texel of it can change the picture), an out-of-range one
//     (entry -1 or N, frame -1 or lastFrame + 1, a code below 32 or past the glyphs)
//     draws none, and TextWidth is never below 0.
// The findings and the text run for a share of the inputs, every input in a replay
// (turns_of, every_check in fuzz_targets.h).
#include "tests/fuzz/fuzz_targets.h"

#include "atlimage/atl.h"
#include "atlimage/atl_check.h"
#include "atlimage/atl_image.h"
#include "atlimage/platform/embedded_files.h"
#include "atlimage/platform/graphics.h"
#include "atlimage/platform/image.h"
#include "atlimage/platform/error.h"
#include "tests/support/recording_backend.h"
#include "tests/support/png_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fuzz {

namespace {


constexpr const char* description_name = "fuzz/atlas.atl";
constexpr const char* companion_name = "fuzz/atlas.png";
constexpr const char* description_url = "incbin::fuzz/atlas.atl";

// Companion choices, selected by bits 0-2 of the options byte.
enum Companion : int {
    no_companion = 0,     // nothing registered under the companion's name
    url_companion = 1,    // a built-in PNG, loaded through the description's URL
    // 2 to 5: built-in pictures of other kinds, given to Load as images already
    // decoded, as for descriptions that share one image. Decoding the same PNG on every
    // input was a fifth of this target's time, and the PNG target tests decoding.
    tail_companion = 6,   // the PNG is the input's tail, loaded through the URL
    broken_companion = 7, // bytes that are not a PNG
};
// A companion taken from the input that claims more than this on a side is not
// registered: the decoder's limits are the PNG target's business. Sizes up to 64 already
// give every case of the texture arithmetic (odd sides, powers of two and one past);
// larger pictures only made each load decode, and scan for shapes, more texels.
constexpr std::uint32_t max_tail_side = 64;

std::vector<std::uint8_t> make_companion(int choice) {
    gfx::RawPicture recipe;
    switch (choice) {
        case 1:  // 1 by 1 RGBA
            recipe.samples = {10, 20, 30, 255};
            break;
        case 2:  // 30 by 20 palette with tRNS: texture 32 by 32, not the picture's size
            recipe.width = 30;
            recipe.height = 20;
            recipe.colour_type = 3;
            recipe.palette = {0, 0, 0, 255, 0, 0, 0, 255, 0};
            recipe.palette_alpha = {0, 255, 128};
            recipe.samples.assign(30 * 20, 1);
            break;
        case 3:  // 5 by 3 grey, 16 bits, interlaced
            recipe.width = 5;
            recipe.height = 3;
            recipe.colour_type = 0;
            recipe.bit_depth = 16;
            recipe.interlaced = true;
            recipe.samples.assign(5 * 3 * 2, 0x7F);
            break;
        case 4:  // 7 by 9 grey + alpha
            recipe.width = 7;
            recipe.height = 9;
            recipe.colour_type = 4;
            recipe.samples.assign(7 * 9 * 2, 0xC0);
            break;
        case 5:  // 4 by 4 RGB with a key colour
            recipe.width = 4;
            recipe.height = 4;
            recipe.colour_type = 2;
            recipe.trns_key = {0, 0, 0};
            recipe.samples.assign(4 * 4 * 3, 0);
            break;
        default:
            return {};
    }
    return gfx::encode_png(recipe);
}

// The PNGs of choices 1 to 5, made once.
const std::vector<std::uint8_t>& builtin_companion(int choice) {
    static const auto made = [] {
        std::vector<std::vector<std::uint8_t>> all(6);
        for (int c = 1; c <= 5; ++c) all[static_cast<std::size_t>(c)] = make_companion(c);
        return all;
    }();
    return made[static_cast<std::size_t>(choice)];
}

// The images of choices 2 to 5 as load_image makes them (masked, default flags), made
// once; each input gets an image of its own from a copy, so nothing of one input's
// drawing reaches the next.
std::shared_ptr<gfx::TImage> given_image(int choice) {
    static const auto pictures = [] {
        std::vector<gfx::Pixmap> all(6);
        for (int c = 2; c <= 5; ++c) {
            const auto& png = builtin_companion(c);
            gfx::register_embedded_file("fuzz/given.png", png.data(), png.size());
            const auto image = gfx::load_image("incbin::fuzz/given.png", -1);
            fuzz_check(image != nullptr, "a built-in picture loads");
            all[static_cast<std::size_t>(c)] = image->picture();
        }
        gfx::clear_embedded_files();
        return all;
    }();
    const gfx::Pixmap& picture = pictures[static_cast<std::size_t>(choice)];
    return std::make_shared<gfx::TImage>(picture, picture.width, picture.height, 0, 1, -1);
}

std::uint32_t big_endian_32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// True when `png` names an IHDR size above max_tail_side on either side.
bool claims_large_picture(const std::vector<std::uint8_t>& png) {
    if (png.size() < 24) return false;
    return big_endian_32(png.data() + 16) > max_tail_side || big_endian_32(png.data() + 20) > max_tail_side;
}

// The recording display, made once per process and again only when an input asks for
// the other frame kind: making one cost a tenth of this target's time.
gfx::RecordingBackend* current_display = nullptr;

gfx::RecordingBackend& display_for(gfx::FrameKind kind) {
    if (current_display == nullptr || current_display->frame_kind() != kind) {
        auto backend = std::make_unique<gfx::RecordingBackend>(kind, /*record_quads=*/false);
        current_display = backend.get();
        gfx::select_backend(gfx::recording_opener(std::move(backend)));
        fuzz_check(gfx::open_display(64, 64), "recording display opens");
    }
    return *current_display;
}

// The back-end keeps a record, with a copy of the texels, of every texture made on it.
// Dropped at the end of each input, once all its textures are destroyed: millions of
// inputs do not add up, and an input frees what it allocated (libFuzzer runs its leak
// check again on every input that does not).
void drop_texture_records() {
    if (current_display == nullptr) return;
    auto& textures = current_display->textures;
    if (std::all_of(textures.begin(), textures.end(), [](const auto& t) { return t.destroyed; })) textures.clear();
}

// Bytes that live exactly as long as one input, in a heap block of their own size so
// that AddressSanitizer sees any read past their end.
struct OwnedBlock {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;

    OwnedBlock(const std::uint8_t* data, std::size_t n) : bytes(new std::uint8_t[std::max<std::size_t>(n, 1)]), size(n) {
        std::copy(data, data + n, bytes.get());
    }
};

class QuadCounter {
public:
    explicit QuadCounter(const gfx::RecordingBackend&) {}
    // Quads drawn since the last call, batched ones included.
    std::int64_t drawn() {
        const std::int64_t now = gfx::default_renderer().current_stats().quads;
        const std::int64_t n = now - seen_;
        seen_ = now;
        return n;
    }

private:
    std::int64_t seen_ = gfx::default_renderer().current_stats().quads;
};

// The lowest and highest entry a frame list names, in one tight pass. A far frame
// number makes lists of tens of thousands of slots; with coverage tracing and an
// AddressSanitizer test on every load this loop took most of such an input's time,
// though it reads only inside the list's own size.
#if defined(__clang__)
__attribute__((no_sanitize("address", "coverage")))
#endif
std::pair<std::int32_t, std::int32_t> entry_range(const atlas::FrameList& frames) {
    const std::int32_t* slot = frames.data();
    const std::int32_t* const end = slot + frames.size();
    std::int32_t lowest = *slot, highest = *slot;
    for (; slot != end; ++slot) {  // not std::min and max: they would not inline here
        lowest = *slot < lowest ? *slot : lowest;
        highest = *slot > highest ? *slot : highest;
    }
    return {lowest, highest};
}

bool entry_in_arrays(const atlas::TAtl& atl, std::int64_t entry) {
    return entry >= 0 && entry < static_cast<std::int64_t>(atl.widths.size());
}

// Quads one draw of an entry in range makes: none when its shape says that no texel
// can change the picture, one otherwise.
std::int64_t draws_of(const atlas::TAtl& atl, std::int64_t entry) {
    const auto e = static_cast<std::size_t>(entry);
    return e < atl.shapes.size() && atl.shapes[e].empty ? 0 : 1;
}

void check_tables(const atlas::TAtl& atl, std::size_t description_size) {
    const std::size_t n = atl.widths.size();
    fuzz_check(atl.u0.size() == n && atl.v0.size() == n && atl.u1.size() == n && atl.v1.size() == n &&
                   atl.heights.size() == n && atl.charWidths.size() == n,
               "per-entry arrays share one length");
    const std::size_t capacity = std::max<std::size_t>(description_size + 1, 65536);
    fuzz_check(n <= capacity, "per-entry arrays bounded by the description's size");
    std::int64_t slots = 0;
    for (const auto& [name, frames] : atl.groups) {
        fuzz_check(frames && !frames->empty(), "every frame list has a slot");
        slots += static_cast<std::int64_t>(frames->capacity());
        const auto [lowest, highest] = entry_range(*frames);
        fuzz_check(entry_in_arrays(atl, lowest) && entry_in_arrays(atl, highest), "frame list names an entry");
    }
    fuzz_check(slots <= atlas::frame_slot_allowance + atlas::frame_slots_per_byte * static_cast<std::int64_t>(description_size),
               "frame lists hold no more than their bound");
}

// The fields the atlas keeps after the eighth column are only ones within their bounds
// (atl_fields.h), and a trimmed entry's size is its whole picture's, the src size.
void check_fields(const atlas::TAtl& atl) {
    namespace format = atlas::format;
    constexpr float far = 3.0f * static_cast<float>(format::max_picture_side);
    for (std::size_t e = 0; e < atl.widths.size(); ++e) {
        const format::Fields* fields = atl.EntryFields(static_cast<std::int32_t>(e));
        if (fields == nullptr) continue;
        if (const auto& src = fields->src) {
            fuzz_check(src->x >= 0 && src->y >= 0 && src->width >= 1 && src->height >= 1 &&
                           src->width <= format::max_picture_side && src->height <= format::max_picture_side,
                       "a kept src within its bounds");
            fuzz_check(atl.widths[e] == src->width && atl.heights[e] == src->height,
                       "a trimmed entry measures its whole picture");
        }
        if (const auto& pivot = fields->pivot)
            fuzz_check(std::isfinite(pivot->x) && std::isfinite(pivot->y) && std::fabs(pivot->x) <= far &&
                           std::fabs(pivot->y) <= far,
                       "a kept pivot finite and near its picture");
        if (fields->ms) fuzz_check(*fields->ms >= 1 && *fields->ms <= format::max_frame_ms, "a kept frame time in range");
        if (const auto& nine = fields->nine)
            fuzz_check(nine->left >= 0 && nine->top >= 0 && nine->right >= 0 && nine->bottom >= 0 &&
                           nine->left + nine->right <= format::max_picture_side &&
                           nine->top + nine->bottom <= format::max_picture_side,
                       "kept insets within their bounds");
    }
}

// Draws entries in range and out of it, through TAtl directly.
void exercise_entries(atlas::TAtl& atl, QuadCounter& quads) {
    const auto n = static_cast<std::int64_t>(atl.widths.size());
    for (std::int64_t e = 0; e < std::min<std::int64_t>(n, 8); ++e) {
        atl.DrawEntry(3.0f, 4.0f, static_cast<std::int32_t>(e), 1.0f, 1.0f);
        fuzz_check(quads.drawn() == draws_of(atl, e), "DrawEntry in range draws one quad unless its shape is empty");
    }
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    for (const std::int64_t e : {std::int64_t{-1}, n, n + 1, std::int64_t{lowest}, std::int64_t{highest}}) {
        if (entry_in_arrays(atl, e) || e > highest) continue;
        atl.DrawEntry(0.0f, 0.0f, static_cast<std::int32_t>(e), 0.0f, 0.0f);
        fuzz_check(quads.drawn() == 0, "DrawEntry out of range draws nothing");
    }
}

// Text for the glyph calls. Made once per input: codes that lie outside every glyph
// range (0, 13, 31), a line break, the first glyph, and the description's last bytes, one
// code unit each. Each group then adds, in the same buffer, the code just past its
// glyphs and 0xFFFF.
class GlyphText {
public:
    explicit GlyphText(const OwnedBlock& description) {
        constexpr std::size_t tail_codes = 48;
        text_.reserve(text_.size() + tail_codes + 2);
        const std::size_t from = description.size > tail_codes ? description.size - tail_codes : 0;
        for (std::size_t i = from; i < description.size; ++i) text_.push_back(description.bytes[i]);
        shared_length_ = text_.size();
    }

    const std::u16string& for_group(std::int32_t last_frame) {
        text_.resize(shared_length_);
        if (last_frame >= 0 && last_frame < 0xFFFF - 32) text_.push_back(static_cast<char16_t>(32 + last_frame + 1));
        text_.push_back(0xFFFF);
        return text_;
    }

private:
    std::u16string text_ = {0, 13, 31, 10, 32};
    std::size_t shared_length_ = 0;
};

// Draws frames of one group, and with `draw_text` text, in range and out of it.
void exercise_group(const std::shared_ptr<atlas::TAtl>& atl, const std::string& name, GlyphText* input_text,
                    std::uint8_t options, QuadCounter& quads) {
    const auto image = atlas::TAtlImage::Create(atl, name);
    fuzz_check(image->frames.get() == atl->FramesOf(name).get(), "Create shares the group's frame list");
    fuzz_check(image->lastFrame == static_cast<std::int32_t>(image->frames->size()) - 1, "lastFrame");
    fuzz_check(atl->EntryOf(name) == (image->frames->empty() ? 0 : image->frames->front()),
               "EntryOf gives slot 0 of the group, 0 for a name that is no group");
    image->midHandle = (options & 0x10) != 0 ? 1 : 0;
    const std::int32_t last = image->lastFrame;

    for (std::int32_t f = 0; f <= std::min(last, 8); ++f) {
        image->Draw(10.0f, 10.0f, f);
        const std::int32_t entry = (*image->frames)[static_cast<std::size_t>(f)];
        fuzz_check(quads.drawn() == draws_of(*atl, entry), "Draw in range draws one quad unless its shape is empty");
    }
    for (const std::int64_t f : {std::int64_t{-1}, std::int64_t{last} + 1, std::int64_t{last} + 2,
                                 std::int64_t{std::numeric_limits<std::int32_t>::min()}}) {
        if (f > std::numeric_limits<std::int32_t>::max()) continue;
        image->Draw(0.0f, 0.0f, static_cast<std::int32_t>(f));
        fuzz_check(quads.drawn() == 0, "Draw out of range draws nothing");
    }

    if (input_text == nullptr) return;
    const std::u16string& text = input_text->for_group(last);
    std::int64_t glyphs = 0;
    for (const char16_t c : text)
        if (c != 10 && c >= 32 && static_cast<std::int64_t>(c) - 32 <= last)
            glyphs += draws_of(*atl, (*image->frames)[static_cast<std::size_t>(c - 32)]);
    const std::int32_t fixed = (options & 0x20) != 0 ? 1 : 0;
    image->DrawText(text, 5.0f, 5.0f, 1.5f, fixed);
    fuzz_check(quads.drawn() == glyphs, "DrawText draws one quad per glyph in range, none for an empty shape");
    fuzz_check(image->TextWidth(text, -0.5f, fixed) >= 0, "TextWidth never below 0");
    image->TextHeight(text);

    // The same text's bytes read as UTF-8, wrapped to a width: malformed sequences of
    // every kind, each one glyph at most, and nothing read past the bytes.
    const std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    image->DrawText(bytes, 5.0f, 5.0f, 1.5f, fixed, 40.0f);
    fuzz_check(quads.drawn() <= static_cast<std::int64_t>(bytes.size()), "UTF-8 text draws at most a glyph per byte");
    fuzz_check(image->TextWidth(bytes, 0.0f, fixed, 40.0f) >= 0, "UTF-8 TextWidth never below 0");
    image->TextHeight(bytes, 0.0f, fixed, 40.0f);
}

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// A load asked for its findings reads the same atlas as the plain load, and finds just
// what the checks find in the same text against the same image.
void check_load_with_findings(const atlas::TAtl* plain, const OwnedBlock& description,
                              std::shared_ptr<gfx::TImage> image) {
    std::vector<atlas::CheckFinding> findings;
    atlas::TAtl::LoadOptions options;
    options.image = std::move(image);
    options.findings = &findings;
    options.rectangle_pairs = true;
    const auto told = atlas::TAtl::Load(description_url, options);
    fuzz_check((told != nullptr) == (plain != nullptr), "a load asked for findings loads when the plain load does");
    if (!told || !plain) return;
    bool same = same_bits(told->u0, plain->u0) && same_bits(told->v0, plain->v0) && same_bits(told->u1, plain->u1) &&
                same_bits(told->v1, plain->v1) && told->widths == plain->widths && told->heights == plain->heights &&
                told->charWidths == plain->charWidths && told->nameText == plain->nameText &&
                std::equal(told->groups.begin(), told->groups.end(), plain->groups.begin(), plain->groups.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first && *a.second == *b.second; });
    fuzz_check(same, "a load asked for findings reads the plain load's atlas");

    const gfx::Pixmap& picture = told->image->picture();
    const auto report = atlas::check_description_text(
        std::string_view(reinterpret_cast<const char*>(description.bytes.get()), description.size), picture.width,
        picture.height);
    same = report.findings.size() == findings.size();
    for (std::size_t i = 0; same && i < findings.size(); ++i) {
        const auto& a = findings[i];
        const auto& b = report.findings[i];
        same = a.line == b.line && a.kind == b.kind && a.message == b.message && a.other_line == b.other_line &&
               a.severity == b.severity;
    }
    fuzz_check(same, "a load's findings are the checks' findings");
}

// Which of the costly checks an input gets: each for about one input in sixteen, chosen
// by a hash of all its bytes, or all of them for every input when every_check() is on.
struct Turns {
    bool findings = true;  // the load with findings, and the checks' own pass over the text
    bool text = true;      // text drawn and measured in every group's glyphs
};

Turns turns_of(const std::uint8_t* data, std::size_t size) {
    if (every_check()) return {};
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    return {.findings = (hash >> 28) == 0, .text = ((hash >> 24) & 15) == 0};
}

// One input, from registering its files to the last check.
void check_input(const std::uint8_t* data, std::size_t size) {
    std::uint8_t header[3] = {0, 0, 0};
    std::copy(data, data + std::min<std::size_t>(size, 3), header);
    const std::size_t body = size > 3 ? size - 3 : 0;
    const std::uint8_t* body_bytes = data + (size - body);
    const std::uint8_t options = header[0];
    const int companion_choice = options & 7;

    std::size_t tail = 0;
    if (companion_choice == tail_companion) tail = std::min<std::size_t>(header[1] | (std::size_t{header[2]} << 8), body);
    const OwnedBlock description(body_bytes, body - tail);

    std::vector<std::uint8_t> companion;
    if (companion_choice == tail_companion) {
        companion.assign(body_bytes + (body - tail), body_bytes + body);
        if (claims_large_picture(companion)) companion.clear();
    } else if (companion_choice == broken_companion) {
        companion = {'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'};
    } else if (companion_choice == url_companion) {
        companion = builtin_companion(companion_choice);
    }
    const bool given = companion_choice >= 2 && companion_choice <= 5;
    std::shared_ptr<gfx::TImage> image = given ? given_image(companion_choice) : nullptr;
    const OwnedBlock companion_block(companion.data(), companion.size());

    gfx::clear_embedded_files();
    gfx::register_embedded_file(description_name, description.bytes.get(), description.size);
    if (companion_choice != no_companion && !given)
        gfx::register_embedded_file(companion_name, companion_block.bytes.get(), companion_block.size);

    auto& backend = display_for((options & 8) != 0 ? gfx::FrameKind::sdl_renderer : gfx::FrameKind::opengl);
    gfx::Error error;
    const auto atl = given ? atlas::TAtl::Load(description_url, std::move(image), &error)
                           : atlas::TAtl::Load(description_url, -1, &error);
    // The load with findings and the checks' second pass over the text cost about three
    // plain loads, and drawing text most of the drawing: each runs for a share of the
    // inputs (turns_of).
    const Turns turns = turns_of(data, size);
    if (turns.findings)
        check_load_with_findings(atl.get(), description, given ? given_image(companion_choice) : nullptr);
    gfx::clear_embedded_files();

    if (companion_choice >= 1 && companion_choice <= 5)
        fuzz_check(atl != nullptr, "a description with a loadable or given image gives an atlas");
    if (companion_choice == no_companion || companion_choice == broken_companion)
        fuzz_check(atl == nullptr, "no atlas without a loadable companion");
    if (!atl) return;

    check_tables(*atl, description.size);
    check_fields(*atl);
    QuadCounter quads(backend);
    exercise_entries(*atl, quads);

    std::optional<GlyphText> text;
    if (turns.text) text.emplace(description);
    GlyphText* text_or_none = text ? &*text : nullptr;
    int groups = 0;
    for (const auto& group : atl->groups) {
        if (++groups > 6) break;
        exercise_group(atl, group.first, text_or_none, options, quads);
    }
    exercise_group(atl, "\x01 no such group", text_or_none, options, quads);

    // Without its image the atlas keeps its tables and draws nothing.
    atl->ReleaseImage();
    if (!atl->widths.empty()) {
        atl->DrawEntry(0.0f, 0.0f, 0, 0.0f, 0.0f);
        fuzz_check(quads.drawn() == 0, "an atlas without image draws nothing");
    }

    // An image never made by Create has no atlas: it draws and measures nothing.
    atlas::TAtlImage unset;
    unset.Draw(0.0f, 0.0f, 0);
    unset.DrawText(u"AB\nC", 0.0f, 0.0f, 0.0f, 0);
    fuzz_check(quads.drawn() == 0, "an image without atlas draws nothing");
    fuzz_check(unset.TextWidth(u"AB", 0.0f, 0) == 0, "an image without atlas measures 0");
}

}  // namespace

namespace {
bool every_check_on = [] {
    const char* set = std::getenv("ATLAS_FUZZ_EVERY_CHECK");
    return set != nullptr && std::string_view(set) == "1";
}();
}  // namespace

bool every_check() { return every_check_on; }
void set_every_check(bool on) { every_check_on = on; }

void run_atl_input(const std::uint8_t* data, std::size_t size) {
    check_input(data, size);
    drop_texture_records();
}

}  // namespace fuzz
