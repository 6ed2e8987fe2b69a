// TAtl: a loaded atlas description with its atlas image.
//
// An atlas description is a line-oriented text file that lists named rectangles
// (entries) of one PNG and sorts them into named groups; a group is one multi-frame
// sprite whose frame f is the entry its rows name as frame f. The atlas keeps, per
// entry, its texture rectangle, its whole-pixel size and its advance as a glyph, and
// maps each group name to its frame list. Every entry is drawn from frame 0 of the one
// atlas image, so a scene made of many entries never changes texture.
//
// The description is read by the format's own reader (atl_format.h), fields after the
// eighth column included (atl_fields.h): a trimmed entry (src) is drawn exactly where
// and how its whole picture would have been, and widths, heights and every handle keep
// meaning the whole picture's size; pivots, frame times and nine-slice insets are kept
// per entry. Entry names are kept too (EntryName, FindEntry).
#pragma once

#include "atlimage/atl_check.h"
#include "atlimage/atl_format.h"
#include "atlimage/platform/image.h"
#include "atlimage/platform/renderer.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace atlas {

// FrameList, frame_slot_allowance and frame_slots_per_byte (the memory bound on the
// frame lists) come with the description format, atl_format.h. The atlas's map owns
// each list; FramesOf hands out that very array, and holders only read it.

// A font's kerning pairs (the description's "#kern:" lines for its group): how many
// pixels the pen moves between two codes, beyond the first glyph's advance.
class KerningTable {
public:
    // The adjustment for `first` followed by `second`; 0 for a pair not listed.
    std::int32_t adjust(char32_t first, char32_t second) const;
    // True when no pair is listed.
    bool empty() const { return keys.empty(); }
    // The number of pairs listed.
    std::size_t size() const { return keys.size(); }

    // Pairs as (first << 21 | second), ascending, and their adjustments.
    std::vector<std::uint64_t> keys;
    std::vector<std::int32_t> adjustments;
};

// A loaded atlas: its description's entries and groups with the atlas image (see the
// head of this file). Made by Load, which gives null and a reason when it cannot read
// the description or the picture; drawn by DrawEntry, and by TAtlImage for a group.
class TAtl {
public:
    virtual ~TAtl() = default;

    // Group name -> frame list. Every list has at least one slot; a slot that no row
    // filled holds 0. A row with a negative frame number is in no group.
    std::map<std::string, std::shared_ptr<FrameList>> groups;
    // The atlas picture: every entry draws from its frame 0, the whole picture.
    std::shared_ptr<gfx::TImage> image;
    // Per-entry arrays, all seven of one length: the header's count N, or 0 without a
    // header or with N < 0. Rows beyond N are left out. A crafted N larger than the
    // description could ever fill is not allocated: the arrays then stop at
    // max(S + 1, 65536) entries for a description of S bytes, which still holds every
    // row; the entries up to N beyond them would all be zero, and callers treat an
    // index past the arrays' end as such an entry (DrawEntry draws nothing for it).
    // Texture coordinates are pixel edges over the next powers of two of the image size.
    std::vector<float> u0;
    std::vector<float> v0;
    std::vector<float> u1;
    std::vector<float> v1;
    std::vector<std::int32_t> widths;
    std::vector<std::int32_t> heights;
    std::vector<std::int32_t> charWidths;
    // Per entry read from a row: its tight shape (atl_shapes.h), which DrawEntry draws
    // instead of the whole rectangle where the blend mode allows (graphics.h). Shorter
    // than the arrays above when the description has fewer rows than its count or ends
    // in rows of empty rectangles; an entry without a shape draws its whole rectangle.
    std::vector<gfx::FrameShape> shapes;

    // ---- what rows say after their eighth column --------------------------------------
    // Per entry, the index into `extras` of its row's fields, or -1 for none; empty when
    // no row of the description carries a valid field, so plain descriptions pay
    // nothing. A trimmed entry's u0..v1 are its row's rectangle, and its widths and
    // heights the whole picture's size (the src size).

    // One row's fields, and where its rectangle lies in the whole picture.
    struct EntryExtras {
        // The row's fields as read (atl_fields.h).
        format::Fields fields;
        // Where the row's rectangle lies in the whole picture: offset and whole-pixel size.
        float placedX = 0, placedY = 0, placedW = 0, placedH = 0;
    };
    // Per entry, the index into `extras` of its row's fields, or -1 for none; empty when
    // no row has any.
    std::vector<std::int32_t> extraIndex;
    // The fields of the rows that have any, in row order.
    std::vector<EntryExtras> extras;
    // Group name -> its kerning pairs, for groups that "#kern:" lines name. A line that
    // names a code the group has no frame for is left out (the checks report it); of a
    // pair given twice the first line counts.
    std::map<std::string, std::shared_ptr<KerningTable>> kerning;
    // The group's kerning pairs; null when it has none.
    std::shared_ptr<const KerningTable> KerningOf(const std::string& group) const;

    // Reads the description at `url` and loads its companion PNG with image `flags`
    // (-1: the platform's default flags). The companion is `url` with backslashes
    // turned into "/" and its extension replaced by ".png".
    // Null when the description cannot be opened or the image cannot be loaded. A
    // description that breaks the format's rules still loads and never makes the reader
    // write outside its arrays: no header gives no entries; rows beyond the count are
    // left out; a row with a negative frame number is left out of its group; frame
    // numbers beyond the frame-list bound (atl_format.h) are left out of their groups too.
    // Memory held by the loaded atlas for a description of S bytes, the companion image
    // aside: per-entry arrays of 28 * max(S + 1, 65536) bytes, frame lists within the
    // bound of atl_format.h, and per group one map node (about 150 bytes and its name), for
    // groups that each take a row of at least 14 bytes: all told below 100 * S bytes
    // plus a fixed 6 MiB.
    // On failure `error`, when given, says which file failed and why: the description
    // or its PNG not found, not a regular file, unreadable, not a PNG, libpng's message,
    // over the size limit, out of memory. Cleared on success.
    static std::shared_ptr<TAtl> Load(const std::string& url, std::int32_t flags, gfx::Error* error = nullptr);

    // A load that says what it found. The atlas is read exactly as the plain Load reads
    // it; on the way the rows go through the checks of check_description (atl_check.h),
    // which see the rows the loader has already cut, so asking costs a few per cent of
    // the load and not asking costs nothing.
    struct LoadOptions {
        std::int32_t flags = -1;  // image flags, as for Load
        // An image already loaded, read instead of the companion PNG, as the Load that
        // takes an image does; `flags` then play no part.
        std::shared_ptr<gfx::TImage> image{};
        // When given, set to the findings, as check_description gives them, ordered by
        // line; cleared when the description or image cannot be read.
        std::vector<CheckFinding>* findings = nullptr;
        // Refuse a description with findings of error severity: null, with `error` saying
        // gfx::ErrorCode::bad_format and the first such finding's line and message.
        bool strict = false;
        // Also compare every pair of neighbouring rectangles (overlaps, missing gutters,
        // both warnings). This sweep costs about as much as the load itself, so it is
        // left to check_description and to callers who ask.
        bool rectangle_pairs = false;
    };
    // Load with `options`: the findings of the checks as well, and a refusal of a
    // description with errors when asked (see LoadOptions).
    static std::shared_ptr<TAtl> Load(const std::string& url, const LoadOptions& options, gfx::Error* error = nullptr);
    // Reads the description at `url` for `image`, an image already loaded, instead of
    // loading its companion PNG: for one picture that several descriptions cut up (the
    // sprites, and a glyph font made into the same sheet), which then share one image
    // and one texture, so that their entries draw in the same batches. Null, with
    // `error` set, when the description cannot be opened or `image` is null. DrawEntry
    // points frame 0 of the image at each entry it draws, so draw a shared image only
    // through its atlases.
    static std::shared_ptr<TAtl> Load(const std::string& url, std::shared_ptr<gfx::TImage> image,
                                      gfx::Error* error = nullptr);
    // The smallest power of two not below n; 1 for n <= 1. For n above 2^30 the answer
    // is 2^31, which a float holds exactly.
    static float NextPow2(std::int32_t n);

    // How many entries all seven per-entry arrays above hold: every loaded atlas has
    // arrays of one length, and counting the shortest keeps reading safe even when a
    // caller has changed them.
    std::size_t EntryCount() const {
        return std::min(std::min(std::min(u0.size(), v0.size()), std::min(u1.size(), v1.size())),
                        std::min(std::min(widths.size(), heights.size()), charWidths.size()));
    }
    // True when `entry` indexes all seven arrays: an entry that DrawEntry and EntryRect
    // can read. The one bounds check of an entry index, asked on every entry draw: each
    // array is compared on its own, which costs a few instructions where taking the
    // minimum over an initializer list costs a loop.
    bool HasEntry(std::int32_t entry) const {
        const auto e = static_cast<std::size_t>(entry);
        return HasEntrySize(entry) && e < u0.size() && e < v0.size() && e < u1.size() && e < v1.size();
    }
    // True when `entry` indexes widths, heights and charWidths: what placing and
    // measuring glyphs (TAtlImage, glyph_layout.h) reads before handing the entry to
    // DrawEntry. A subclass that overrides DrawEntry may keep only these three.
    bool HasEntrySize(std::int32_t entry) const {
        const auto e = static_cast<std::size_t>(entry);
        return entry >= 0 && e < widths.size() && e < heights.size() && e < charWidths.size();
    }

    // ---- names, pivots, frame times, nine-slice ------------------------------------------
    // The name of entry `entry` as its row gave it; empty for an entry without a row.
    std::string_view EntryName(std::int32_t entry) const;
    // The first entry named `name`, or -1. Linear in the number of entries: look names
    // up once at start-up and keep the indices.
    std::int32_t FindEntry(std::string_view name) const;
    // The fields of entry `entry`'s row that passed their bounds; null for none.
    const format::Fields* EntryFields(std::int32_t entry) const {
        if (entry < 0 || static_cast<std::size_t>(entry) >= extraIndex.size()) return nullptr;
        const std::int32_t at = extraIndex[static_cast<std::size_t>(entry)];
        return at < 0 ? nullptr : &extras[static_cast<std::size_t>(at)].fields;
    }
    // The entry's pivot, in pixels of its whole picture; nothing when its row gives none.
    std::optional<format::Pivot> EntryPivot(std::int32_t entry) const;
    // How long the entry shows as a frame, in milliseconds; 0 when its row does not say.
    std::int32_t EntryMs(std::int32_t entry) const;
    // The entry's nine-slice insets in pixels of its whole picture; nothing without.
    std::optional<format::Insets> EntryNine(std::int32_t entry) const;

    // ---- hot reload ------------------------------------------------------------------------
    // An atlas loaded from files (not "incbin::" blocks) can load them again into this
    // very object, so that an artist sees a repacked atlas in the running game. Every
    // TAtlImage made from it stays valid and draws the new art from the next draw on: a
    // group's frame list is refilled in place (a group gone from the description is left
    // empty, so its images draw nothing); an image's lastFrame is still the one of its
    // Create. Polling is the game's: nothing runs on another thread. Reload on the thread
    // that draws the atlas: once drawn, a reload from any other thread is refused (failed,
    // with `error` saying so), since the drawing thread reads what a reload replaces.
    //
    // A reload never shows a torn atlas. Both files are read whole, then their times and
    // sizes looked at again; a description with an "#image: " marker (atlastool writes
    // one) is taken only with the very picture the marker names; a description with
    // fewer rows than its header counts, or whose last row is cut short, is taken for one
    // still being written. When the new files fail to load, the atlas keeps drawing what
    // it had, and tries again once the files change again.
    enum class ReloadStatus {
        unchanged,  // the files are as last loaded
        reloaded,   // the new art is in place
        waiting,    // the files are changing or do not yet match each other; poll again
        failed,     // the new files are complete but cannot be loaded; `error` says why
    };
    // Polls the files' times and sizes (cheap: two stat calls) and reloads once a change
    // has settled for `settle_ms` milliseconds. `error` says why for waiting and failed,
    // and is cleared otherwise. A description over 32 MiB is not reloaded by a poll
    // (reading it would hold up a frame for seconds): failed, gfx::ErrorCode::too_large,
    // until the files change again; Reload takes it.
    ReloadStatus ReloadIfChanged(gfx::Error* error = nullptr, std::int32_t settle_ms = 50);
    // Reloads now, whatever the times say; unchanged for an atlas not loaded from files.
    ReloadStatus Reload(gfx::Error* error = nullptr);

    // Lets go of the atlas image; tables and groups stay readable.
    virtual void ReleaseImage();
    // Entry index of frame 0 of group `name`; 0 when there is no such group.
    virtual std::int32_t EntryOf(const std::string& name) const;
    // The group's frame list itself; an empty list when there is no such group.
    virtual std::shared_ptr<const FrameList> FramesOf(const std::string& name) const;
    // The group's frame list, or null when there is no such group; `error`, when given,
    // then says so (bad_argument, where: the description's URL) and names the groups that
    // come closest ("no such group \"Walk\"; closest: \"walk\", \"wall\""), and is cleared
    // when the group is there. EntryOf keeps answering 0 for a missing group.
    std::shared_ptr<const FrameList> FindGroup(const std::string& name, gfx::Error* error = nullptr) const;
    // Up to `count` group names nearest to `name`, nearest first: by edit distance with
    // case ignored (a difference of case alone comes first), within a third of the
    // longer name and at least 2 edits.
    std::vector<std::string> ClosestGroups(std::string_view name, std::size_t count = 3) const;
    // Draws entry `entry` at its whole-pixel size so that its point (handleX, handleY),
    // in pixels from its top-left corner, lands on (x, y), under the current drawing
    // state. Points frame 0 of the atlas image at the entry before every draw, so it
    // draws right on whichever back-end made frame 0. Allocates nothing.
    // Draws nothing, and leaves the image untouched, for an entry outside the arrays or
    // an atlas without image; draws nothing when the image has no frame 0 (no display).
    virtual void DrawEntry(float x, float y, std::int32_t entry, float handleX, float handleY);
    // The same on `renderer` (renderer.h), under its drawing state, as a region of the
    // atlas texture that renderer holds: nothing of the atlas or its image changes, not
    // even frame 0 or the image's handle. Allocates nothing once the texture is made.
    void DrawEntry(gfx::Renderer& renderer, float x, float y, std::int32_t entry, float handleX, float handleY) const;
    // Entry `entry` placed, turned, flipped and coloured by `params` alone (renderer.h),
    // about the pivot it chooses (the entry's own pivot, its centre, its top-left corner
    // or a given point, all in pixels of the whole picture). Reads and changes no
    // drawing state; nothing of the atlas changes either. Draws nothing where the form
    // above draws nothing. The first form draws on the default renderer (graphics.h).
    void DrawEntry(std::int32_t entry, const gfx::Transform& transform) const;
    // The same on `renderer`.
    void DrawEntry(gfx::Renderer& renderer, std::int32_t entry, const gfx::Transform& transform) const;
    // Entry `entry` as a region of the atlas texture on `renderer` (renderer.h), its
    // pivot the entry's own or its centre: what the draws above hand the renderer, for a
    // game that keeps regions and draws many sprites at once with
    // Renderer::draw(std::span<const gfx::Sprite>). Makes the texture on first use. A
    // region without texture (0) for an entry outside the arrays, an atlas without image
    // or a renderer without target; the region is stale once the renderer opens or
    // attaches again (make it anew then).
    gfx::Region EntryRegion(gfx::Renderer& renderer, std::int32_t entry) const;

    // ---- for a renderer of your own -------------------------------------------------
    // Loading needs no display: a game that draws with its own SDL renderer or GL
    // context makes one texture from Pixels() and draws EntryRect(e) of it, with the
    // frame lists of `groups` (FramesOf) telling which entry is frame f of a group.

    // Rectangle of entry `entry` in pixels of the atlas image, as its description row
    // gives it (x, y, w, h); all zero for an entry outside the arrays or without image.
    // Texture coordinates over a texture of exactly the image's size are x / width and
    // so on; u0..v1 above are over the next powers of two instead.

    // A rectangle in pixels of the atlas image.
    struct Rect {
        float x = 0, y = 0, w = 0, h = 0;  // left, top, width, height in pixels
    };
    // Rectangle of entry `entry` in pixels of the atlas image, as its row gives it; all
    // zero for an entry outside the arrays or without image.
    Rect EntryRect(std::int32_t entry) const;
    // Where EntryRect's pixels go in the entry's whole picture of widths x heights
    // pixels: their offset and size. A trimmed entry draws only these; an untrimmed one
    // gives (0, 0, width, height). All zero for an entry outside the arrays.
    Rect EntryPlacement(std::int32_t entry) const;
    // The decoded atlas image: RGBA8 rows, top to bottom, masked as loading asked;
    // null after ReleaseImage.
    const gfx::Pixmap* Pixels() const;

    // Cuts the text before the first `separator` off the front of `line` and returns
    // it, removing the separator too; without a separator, returns all of `line` and
    // leaves it empty.
    static std::string CutField(std::string& line, const std::string& separator);

    // The entry names, back to back, and where each entry's name ends in them (one end
    // per row read): one allocation for all names, whatever their number.
    std::string nameText;
    std::vector<std::uint32_t> nameEnds;

    // Where Load found the atlas, for reloading: the description's URL and the image
    // flags (empty for an atlas made otherwise), and the files' times and sizes as
    // loaded and as last seen changing.

    // A file's size and time, as a reload compares them.
    struct FileStamp {
        std::int64_t size = -1;     // bytes; -1 when the file was not there
        std::int64_t modified = 0;  // nanoseconds, as the file system keeps them
        // Equal when size and time both are.
        bool operator==(const FileStamp&) const = default;
    };
    // The URL, flags and file stamps a reload starts from.
    struct Source {
        std::string url;          // the description's URL as Load was given it
        std::int32_t flags = -1;  // the image flags Load was given
        FileStamp description, image;                  // as loaded (or as last failed)
        FileStamp pendingDescription, pendingImage;    // a change not yet settled
        std::int64_t pendingSince = 0;                 // steady-clock milliseconds
    };
    // Where this atlas was loaded from; empty for an atlas made otherwise.
    Source source;
    // When the description's "#image" marker names another picture than the companion
    // PNG that Load read: one line saying so, naming both files; empty when they match,
    // when there is no marker, and for an atlas given its image. A plain Load still
    // gives the atlas, as it always has: a picture touched up by hand after packing
    // keeps every rectangle, and a game that gets no atlas shows nothing at all. It is
    // the caller's to log; check_description reports it as an error and a strict Load
    // refuses the pair. A reload takes only a matching pair and clears it.
    std::string imageMismatch;
};

// "no such group \"NAME\"" and the closest names, as FindGroup and TAtlSet::Image say it.
std::string no_such_group(const std::string& name, const std::vector<std::string>& closest);

// Up to `count` of `names` nearest to `name`, nearest first, by the rule of
// TAtl::ClosestGroups; of names equally near, the earlier one first.
std::vector<std::string> closest_names(std::string_view name, const std::vector<std::string_view>& names,
                                       std::size_t count = 3);

}  // namespace atlas
